/*
 * Draws a fixed set of screenshots by starting this same program once for each entry of a table,
 * waiting for one child to end before starting the next. save_demo_pictures() finds the running
 * binary and checks that there is something to draw on, then writes each script to a temporary
 * file, passes its path to a child through run() and deletes it afterwards. A picture that fails
 * is reported and counted, but the remaining ones are still tried.
 */
#include "app/demo_pictures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

// POSIX leaves this declaration to the program. run() hands it to the child, which so inherits the
// audio driver set below.
extern char** environ;

namespace rb {

namespace fs = std::filesystem;

namespace {

struct Picture {
    const char* file;
    const char* script;
};

// Each script ends where its picture is taken.
constexpr Picture pictures[] = {
    {"menu.png", R"(pref set key:Privacy 1
open 0
wait 5.5
expect scene 1
ads close
frames 10
)"},
    {"levels.png", R"(pref set key:Privacy 1
open 0
wait 5.5
ads close
click Main/Missions
frames 2
ads close
frames 10
expect active LevelSelect true
)"},
    {"driving.png", R"(pref set Key_Loading 2
pref set Key_LevelType 1
open 0
wait 5.5
expect scene 2
axis Vertical 1
wait 2
)"},
};

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    std::size_t start = 0;
    // The last entry has no colon after it, so its end is the string's size. "/usr/bin:/bin" (13
    // characters) is cut at 0 to 8 and 9 to 13; start then becomes 14 and the loop ends.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Returns the child's exit code, or -1 when it could not be started or waited for, or was ended by
// a signal. The list must hold at least the program.
int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child's transcript is not the demo's; its failures still reach standard error.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int save_demo_pictures(const std::string& dir, const SimOptions& sim) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::cerr << "roadbound: cannot find its own program to draw pictures: " << ec.message() << '\n';
        return 1;
    }
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!display && !on_path("xvfb-run")) {
        std::cerr << "roadbound: no display and no xvfb-run: no pictures saved\n";
        return 1;
    }
    fs::create_directories(dir, ec);
    if (ec) {
        std::cerr << "roadbound: " << dir << ": " << ec.message() << '\n';
        return 1;
    }
    // The pictures need no sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int failures = 0;
    for (const Picture& p : pictures) {
        const fs::path script = fs::path(dir) / (std::string(".") + p.file + ".scn");
        // The unnamed stream closes at the end of this statement, so the script is written out
        // before the child opens it.
        std::ofstream(script) << p.script;
        std::vector<std::string> args;
        // These words go in front of the program's own path. -a picks a free display number, and
        // the text after -s must stay one argument.
        if (!display) args = {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24"};
        const fs::path out = fs::path(dir) / p.file;
        for (const std::string& a : {self.string(), std::string("play"), std::string("--script"), script.string(), std::string("--screenshot"),
                                     out.string(), std::string("--scenes"), sim.scenes_dir, std::string("--settings"),
                                     sim.settings_file, std::string("--prefs"), std::string(":memory:"), std::string("--quiet")})
            args.push_back(a);
        const int status = run(args);
        fs::remove(script, ec);
        if (status == 0) {
            std::cout << "picture: " << out.string() << '\n';
        } else {
            std::cerr << "roadbound: the picture " << out.string() << " was not drawn (status " << status << ")\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace rb
