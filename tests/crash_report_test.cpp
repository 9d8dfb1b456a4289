// A crash leaves a report: the game is run as a child process and crashed on purpose through
// its crash drill, in every way the report covers.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/crash_report.h"
#include "app/recording.h"
#include "support/temp_dir.h"

extern char** environ;

namespace rb {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Child {
    int status = 0;
    std::string out;
    std::string err;
};

class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.ok());
    }

    // Runs `roadbound sim SCRIPT` with the drill set to `drill` (empty: unset) and the state
    // folder in the test's folder.
    Child run(const std::string& script, const std::string& drill) {
        const std::string script_file = (dir_ / "script.scn").string();
        std::ofstream(script_file) << script;
        const std::string out_file = (dir_ / "out.txt").string();
        const std::string err_file = (dir_ / "err.txt").string();
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("XDG_STATE_HOME=", 0) != 0 && entry.rfind(CrashDrill::variable, 0) != 0) env.push_back(entry);
        }
        env.push_back("XDG_STATE_HOME=" + (dir_ / "state").string());
        if (!drill.empty()) env.push_back(std::string(CrashDrill::variable) + "=" + drill);
        // A sanitizer's own report of the drill's abort is not what this test looks at.
        env.push_back("ASAN_OPTIONS=detect_leaks=0:handle_abort=0");
        std::vector<std::string> args = {ROADBOUND_BINARY, "sim", script_file, "--scenes", ROADBOUND_SCENES_DIR,
                                         "--settings", ROADBOUND_CONFIG_DIR "/settings.json"};
        std::vector<char*> argv;
        std::vector<char*> envp;
        for (std::string& a : args) argv.push_back(a.data());
        for (std::string& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        Child child;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        if (spawned == 0) waitpid(pid, &child.status, 0);
        child.out = read_bytes(out_file);
        child.err = read_bytes(err_file);
        return child;
    }

    fs::path crashes() const { return dir_ / "state" / "roadbound" / "crashes"; }

    rb::test::TempDir temp_{"crash_report_test"};  // first: removed after the members below
    fs::path dir_ = temp_.path();
};

// Many distinct log lines (a scene index the build lacks is reported at once: "scene 100 is
// not in the build", then 101, ...), then frames and a click.
constexpr int first_missing = 100;
std::string noisy_script(int lines) {
    std::string script = "open 1\n";
    for (int i = 0; i < lines; ++i) script += "open " + std::to_string(first_missing + i) + "\n";
    return script + "frames 120\nclick Main/Missions\nframes 120\n";
}

std::string missing_line(int index) { return "error: scene " + std::to_string(index) + " is not in the build"; }

TEST_F(CrashReportTest, EveryWayOfCrashingLeavesAReport) {
    struct Case {
        const char* kind;
        int sig;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"segv", SIGSEGV, "SIGSEGV"}, {"abort", SIGABRT, "SIGABRT"}, {"fpe", SIGFPE, "SIGFPE"},
        {"bus", SIGBUS, "SIGBUS"},    {"terminate", SIGABRT, "std::terminate: uncaught exception: crash drill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::error_code ec;
        fs::remove_all(crashes(), ec);
        const Child child = run(noisy_script(250), std::string(c.kind) + ":150");

        // The exit status shows the signal.
        ASSERT_TRUE(WIFSIGNALED(child.status)) << child.err;
        EXPECT_EQ(WTERMSIG(child.status), c.sig);

        // Its path is on standard error, and it is the one folder under crashes/.
        std::smatch found;
        const std::regex said("roadbound: crashed \\((.*)\\); crash report in (.*)\n");
        ASSERT_TRUE(std::regex_search(child.err, found, said)) << child.err;
        EXPECT_EQ(found[1].str(), c.reason);
        const fs::path report = found[2].str();
        ASSERT_TRUE(fs::is_directory(report));
        EXPECT_EQ(report.parent_path(), crashes());
        EXPECT_EQ(std::distance(fs::directory_iterator(crashes()), fs::directory_iterator()), 1);

        // The backtrace names our functions, the drill's and the runner's.
        const std::string backtrace = read_bytes(report / "backtrace.txt");
        EXPECT_EQ(backtrace.rfind(c.reason, 0), 0u) << backtrace;
        EXPECT_NE(backtrace.find("CrashDrill"), std::string::npos) << backtrace;
        EXPECT_NE(backtrace.find("run_sim"), std::string::npos) << backtrace;

        const std::string version = read_bytes(report / "version.txt");
        EXPECT_TRUE(std::regex_search(version, std::regex("^roadbound [0-9]+\\.[0-9]+\\.[0-9]+\nbuild id [0-9a-f]{40}\n")))
            << version;

        // The last 200 log lines, in order: the newest of the 250 lines about missing scenes,
        // then whatever the frames logged.
        const std::vector<std::string> log = lines_of(read_bytes(report / "log.txt"));
        ASSERT_EQ(log.size(), 200u);
        const int last_missing = first_missing + 249;
        const auto last = std::find(log.begin(), log.end(), missing_line(last_missing));
        ASSERT_NE(last, log.end());
        const int kept = static_cast<int>(last - log.begin()) + 1;
        EXPECT_LT(kept, 250);
        for (int i = 0; i < kept; ++i) EXPECT_EQ(log[static_cast<std::size_t>(i)], missing_line(last_missing - kept + 1 + i));

        // The recording of the session up to the crash.
        const auto recording = Recording::decode(read_bytes(report / "recording.rbrec"));
        ASSERT_TRUE(std::holds_alternative<Recording>(recording)) << std::get<std::string>(recording);
        const Recording& r = std::get<Recording>(recording);
        EXPECT_EQ(r.frame_count(), 150u);
        ASSERT_EQ(r.inputs.size(), 252u);
        EXPECT_EQ(r.inputs.back().words, (std::vector<std::string>{"click", "Main/Missions"}));
    }
}

TEST_F(CrashReportTest, NoDrillWithoutTheVariableOrWithAnUnknownKind) {
    for (const char* drill : {"", "segv", "crash:10", "segv:ten"}) {
        SCOPED_TRACE(drill);
        const Child child = run(noisy_script(1), drill);
        ASSERT_TRUE(WIFEXITED(child.status)) << child.err;
        EXPECT_EQ(WEXITSTATUS(child.status), 0) << child.out;
        EXPECT_FALSE(fs::exists(crashes()));
    }
}

}  // namespace
}  // namespace rb
