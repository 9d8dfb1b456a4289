// The files of a player's install: where the game looks for its data, and the log of each play
// session (its lines, the runs it keeps, and the crash message that points at it).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/crash_report.h"
#include "app/data_paths.h"
#include "app/log_file.h"
#include "support/temp_dir.h"

// POSIX leaves the declaration of environ to the program. run_game walks this array to build a
// child's environment out of the test's own.
extern char** environ;

namespace rb {
namespace {

namespace fs = std::filesystem;

// A path that cannot be opened gives an empty string, because the first iterator then equals the
// end one. A missing file therefore shows up as a failed expectation about its text.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted, since a directory iterator promises no order and the callers compare whole lists. A
// missing folder throws, which fails the calling test.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets an environment variable for one test; the old value comes back after it.
class ScopedEnv {
public:
    // The old value is copied before setenv runs, because setenv may invalidate the pointer getenv
    // gave. A null value unsets the variable, which is not the same as setting it to "". Only the
    // pointer to the name is kept, so the name must outlive the object, as a literal does.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Being a destructor, this also runs when an ASSERT leaves the test early.
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable was not set at all, so the destructor can tell that from a variable
    // set to an empty string.
    std::optional<std::string> old_;
};

TEST(DataPaths, CandidatesAreTheBinarysPlaceThenTheAbsoluteEntriesOfXdgDataDirs) {
    // Resolved at run time, so the expected paths follow the test binary wherever it was built.
    // The link under /proc ties the test to Linux.
    const fs::path exe_dir = fs::read_symlink("/proc/self/exe").parent_path();
    struct Case {
        const char* dirs;  // null: unset
        std::vector<std::string> expected;
    };
    // In the first list the relative entry and the two empty ones at the end are skipped, and the
    // slash after /opt/c is not doubled. Unset and empty both mean the two standard folders, but a
    // list with nothing absolute in it adds no candidate and does not fall back on them.
    const std::vector<Case> cases = {
        {"/opt/a:relative/b:/opt/c/::", {"/opt/a/roadbound", "/opt/c/roadbound"}},
        {nullptr, {"/usr/local/share/roadbound", "/usr/share/roadbound"}},
        {"", {"/usr/local/share/roadbound", "/usr/share/roadbound"}},
        {"relative", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirs ? c.dirs : "(unset)");
        ScopedEnv env("XDG_DATA_DIRS", c.dirs);
        // For a binary in /x/bin these are /x/bin and /x/share/roadbound. Whole vectors are
        // compared, so the order of the search is checked too.
        std::vector<std::string> expected = {exe_dir.string(), (exe_dir.parent_path() / "share" / "roadbound").string()};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(data_dir_candidates(), expected);
    }
}

TEST(DataPaths, DataIsFoundThroughXdgDataDirsWhenNothingIsBesideTheBinary) {
    rb::test::TempDir temp("data_paths_test");
    ASSERT_TRUE(temp.ok());
    // An entry without the marker file is passed over for the next one.
    fs::create_directories(temp.path() / "empty" / "roadbound" / "scenes");
    fs::create_directories(temp.path() / "full" / "roadbound" / "scenes");
    fs::create_directories(temp.path() / "full" / "roadbound" / "config");
    // Only paths are compared below, so an empty JSON object is content enough.
    std::ofstream(temp.path() / "full" / "roadbound" / "scenes" / "build.json") << "{}";
    std::ofstream(temp.path() / "full" / "roadbound" / "config" / "settings.json") << "{}";
    // The entry without files goes first, so the right answer needs a search that goes on past an
    // existing roadbound/scenes folder. The places around the binary are searched earlier still
    // and must hold no data for this test to mean anything.
    const std::string dirs = (temp.path() / "empty").string() + ":" + (temp.path() / "full").string();
    ScopedEnv env("XDG_DATA_DIRS", dirs.c_str());
    EXPECT_EQ(default_scenes_dir(), (temp.path() / "full" / "roadbound" / "scenes").string());
    EXPECT_EQ(default_settings_file(), (temp.path() / "full" / "roadbound" / "config" / "settings.json").string());
}

TEST(DataPaths, MissingDataNamesTheInstalledPlace) {
    ScopedEnv env("XDG_DATA_DIRS", "/nonexistent");
    const fs::path exe_dir = fs::read_symlink("/proc/self/exe").parent_path();
    // When no candidate has data the result is still a usable path, the second candidate, and not
    // an empty string.
    EXPECT_EQ(default_scenes_dir(), (exe_dir.parent_path() / "share" / "roadbound" / "scenes").string());
}

TEST(LogFile, LevelsByName) {
    EXPECT_EQ(LogFile::parse_level("error"), LogLevel::error);
    EXPECT_EQ(LogFile::parse_level("warning"), LogLevel::warning);
    EXPECT_EQ(LogFile::parse_level("info"), LogLevel::info);
    // The match is exact: case counts, a shortened word is no level, and neither is one with a
    // space after it.
    for (const char* word : {"", "debug", "Error", "warn", "info "}) EXPECT_FALSE(LogFile::parse_level(word)) << word;
}

TEST(LogFile, FolderFollowsTheStateHome) {
    struct Case {
        const char* state;
        const char* home;
        std::string expected;
    };
    // A relative XDG_STATE_HOME is treated like an unset one. With no home either, the folder is
    // an empty string, which LogFile::open refuses.
    const std::vector<Case> cases = {
        {"/s", "/h", "/s/roadbound/logs"},
        {"relative", "/h", "/h/.local/state/roadbound/logs"},
        {nullptr, "/h", "/h/.local/state/roadbound/logs"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Both variables are restored at the end of each round, so one case cannot leak into the
        // next.
        ScopedEnv state("XDG_STATE_HOME", c.state);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(LogFile::default_folder(), c.expected) << (c.state ? c.state : "(unset)");
    }
}

TEST(LogFile, EachLineHasItsTimeAndLevelAndStaysOneLine) {
    rb::test::TempDir temp("log_file_test");
    ASSERT_TRUE(temp.ok());
    std::string error;
    std::string path;
    {
        // The "logs" folder does not exist yet, so open has to make it. The log lives in this
        // inner block to be closed before its file is read; the path is copied out for that.
        const auto log = LogFile::open((temp.path() / "logs").string(), error);
        ASSERT_TRUE(log) << error;
        path = log->path();
        log->write(LogLevel::info, "started");
        log->write(LogLevel::warning, "two\nlines");
        log->write(LogLevel::error, std::string(10000, 'x'));
    }
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), std::regex("roadbound-[0-9]{8}-[0-9]{6}-[0-9]+\\.log")));
    const std::string text = read_bytes(path);
    const std::string stamp = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} UTC ";
    std::smatch m;
    // regex_match must cover the whole text, so the file holds these three lines and nothing else.
    // The info line has no level word, the other two do, and the line break inside the warning has
    // become a space.
    ASSERT_TRUE(std::regex_match(text, m, std::regex(stamp + "started\n" + stamp + "warning: two lines\n" + stamp + "error: (x+)\n")))
        << text.substr(0, 300);
    // The 10000 letters are cut. The bounds pin the cut to a little over 4000 without fixing the
    // exact length.
    EXPECT_GT(m[1].length(), 4000);
    EXPECT_LT(m[1].length(), 4200);
    // Only its owner reads a log: it may hold paths of the player's home.
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask removes the file type bits and leaves the permissions, which must be exactly read
    // and write for the owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LogFile, KeepsTheLastRunsAndNothingElseIsTouched) {
    rb::test::TempDir temp("log_file_test");
    ASSERT_TRUE(temp.ok());
    const fs::path folder = temp.path() / "logs";
    fs::create_directories(folder);
    // Older runs, by name (the time they started), and files that are not run logs.
    const std::vector<std::string> old = {"roadbound-20200101-000000-1.log", "roadbound-20200101-000001-2.log",
                                          "roadbound-20200102-000000-3.log", "roadbound-20210101-000000-4.log",
                                          "roadbound-20210101-000000-5.log", "roadbound-20210101-000000-6.log"};
    for (const std::string& name : old) std::ofstream(folder / name) << "old\n";
    std::ofstream(folder / "notes.txt") << "mine\n";
    // Has the prefix and the ending of a run log but no time, so clearing old runs by those two
    // alone would delete it.
    std::ofstream(folder / "roadbound-.log") << "not a run\n";
    std::string error;
    const auto log = LogFile::open(folder.string(), error);
    ASSERT_TRUE(log) << error;
    const std::string mine = fs::path(log->path()).filename().string();
    std::vector<std::string> expected = {"notes.txt", "roadbound-.log", mine};
    // The old names are in order of time and the new run takes one of the kept places, so the last
    // kept_runs - 1 of them stay. With kept_runs at 5, four old logs would stay and the first two
    // go. There are six old names, so kept_runs may not exceed 7 here, or the iterator would start
    // before the vector.
    expected.insert(expected.end(), old.end() - (LogFile::kept_runs - 1), old.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder), expected);
}

TEST(LogFile, AFolderThatCannotBeMadeIsReported) {
    rb::test::TempDir temp("log_file_test");
    ASSERT_TRUE(temp.ok());
    // A plain file in the place of a parent folder makes the creation fail for root as well, which
    // missing permissions would not.
    std::ofstream(temp.path() / "file") << "in the way\n";
    std::string error;
    EXPECT_FALSE(LogFile::open((temp.path() / "file" / "logs").string(), error));
    EXPECT_NE(error.find("file/logs"), std::string::npos) << error;
    EXPECT_FALSE(LogFile::open("", error));
    EXPECT_FALSE(error.empty());
}

// What run_game brings back: the raw status from waitpid, to be read with the WIFEXITED family of
// macros, and all the child wrote to stderr.
struct Child {
    int status = 0;
    std::string err;
};

// `roadbound ARGS` without a display (play falls back on the demo), its state in `state`.
Child run_game(const fs::path& state, const std::vector<std::string>& extra_args, const std::string& drill) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Variables set again below are dropped first, so the child does not get two entries for
        // them. The "=" in the prefixes keeps a longer name that merely starts with DISPLAY.
        // Without a display or a video driver named, play takes its headless path.
        const bool dropped = entry.rfind("XDG_STATE_HOME=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
                             entry.rfind("WAYLAND_DISPLAY=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
                             entry.rfind(CrashDrill::variable, 0) == 0;
        if (!dropped) env.push_back(entry);
    }
    env.push_back("XDG_STATE_HOME=" + state.string());
    if (!drill.empty()) env.push_back(std::string(CrashDrill::variable) + "=" + drill);
    // Only AddressSanitizer builds read this. Leak reports would change the exit status, and
    // handle_abort=0 leaves SIGABRT to the program, which the crash test depends on.
    env.push_back("ASAN_OPTIONS=detect_leaks=0:handle_abort=0");
    std::vector<std::string> args = {ROADBOUND_BINARY, "play", "--scenes", ROADBOUND_SCENES_DIR, "--settings",
                                     ROADBOUND_CONFIG_DIR "/settings.json"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    std::vector<char*> envp;
    // argv and envp point into the strings of args and env, so neither vector may change from here
    // until the spawn. Both arrays must end in a null pointer.
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    // Placed beside the state folder, so the parent of `state` must exist already. Each run
    // truncates the file, leaving the output of the last one.
    const std::string err_file = (state.parent_path() / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    Child child;
    // The error comes back as the return value and not in errno. argv[0] is taken as a path,
    // without a search through PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    // Waiting first makes the stderr file complete before it is read. After a failed spawn there
    // is no pid to wait for, and a pid of 0 would mean any child of the process group.
    if (spawned == 0) waitpid(pid, &child.status, 0);
    child.err = read_bytes(err_file);
    return child;
}

TEST(PlayLog, ASessionIsLoggedAtTheLevelAskedFor) {
    rb::test::TempDir temp("play_log_test");
    ASSERT_TRUE(temp.ok());
    const fs::path logs = temp.path() / "state" / "roadbound" / "logs";
    struct Case {
        std::vector<std::string> args;
        bool has_info;
    };
    // "position type 1" is an info line of the play scene the demo boots into.
    const std::vector<Case> cases = {{{}, true}, {{"--log-level", "warning"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.has_info ? "info" : "warning");
        std::error_code ec;
        // Clears the log of the case before, so that exactly one file is expected below. The form
        // with an error code does not throw.
        fs::remove_all(logs, ec);
        const Child child = run_game(temp.path() / "state", c.args, "");
        ASSERT_TRUE(WIFEXITED(child.status)) << child.err;
        EXPECT_EQ(WEXITSTATUS(child.status), 0) << child.err;
        const std::vector<std::string> names = names_in(logs);
        ASSERT_EQ(names.size(), 1u);
        const std::string text = read_bytes(logs / names[0]);
        // The command line and the closing status are expected in both cases, so these lines get
        // through even when the level is "warning".
        EXPECT_NE(text.find(" UTC roadbound "), std::string::npos) << text;
        EXPECT_NE(text.find(" play --scenes "), std::string::npos) << text;
        EXPECT_NE(text.find(" UTC warning: no display: running the headless demo instead\n"), std::string::npos) << text;
        // One comparison for both directions: the info line must be there by default and must be
        // absent at "warning".
        EXPECT_EQ(text.find(" UTC position type 1\n") != std::string::npos, c.has_info) << text;
        EXPECT_NE(text.find(" UTC finished with status 0\n"), std::string::npos) << text;
    }
}

TEST(PlayLog, TheCrashMessagePointsAtTheSessionsLog) {
    rb::test::TempDir temp("play_log_test");
    ASSERT_TRUE(temp.ok());
    const Child child = run_game(temp.path() / "state", {}, "abort:200");
    // The child has to die of the signal itself. A handler that reported the crash and then exited
    // would fail here.
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.err;
    std::smatch found;
    // The dot does not match a line break, so the captured path ends with its line.
    ASSERT_TRUE(std::regex_search(child.err, found, std::regex("\nroadbound: the run's log is (.*)\n"))) << child.err;
    const fs::path log = found[1].str();
    EXPECT_EQ(log.parent_path(), temp.path() / "state" / "roadbound" / "logs");
    // Written line by line, so what came before the crash is there.
    const std::string text = read_bytes(log);
    EXPECT_NE(text.find(" UTC position type 1\n"), std::string::npos) << text;
    // The closing line belongs to a normal end, so a log without it marks a run that was cut off.
    EXPECT_EQ(text.find("finished with status"), std::string::npos) << text;
}

}  // namespace
}  // namespace rb
