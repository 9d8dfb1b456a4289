// A crash leaves a report: the game is run as a child process and crashed on purpose through
// its crash drill, in every way the report covers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

    // The test's environment with the state folder in the test's folder and the drill set to
    // `drill` (empty: unset).
    std::vector<std::string> environment(const std::string& drill) const {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("XDG_STATE_HOME=", 0) != 0 && entry.rfind(CrashDrill::variable, 0) != 0 &&
                entry.rfind("ASAN_OPTIONS=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("XDG_STATE_HOME=" + (dir_ / "state").string());
        if (!drill.empty()) env.push_back(std::string(CrashDrill::variable) + "=" + drill);
        // A sanitizer's own report of the drill's abort is not what this test looks at.
        env.push_back("ASAN_OPTIONS=detect_leaks=0:handle_abort=0");
        return env;
    }
    static std::vector<std::string> arguments(const std::string& script_file) {
        return {ROADBOUND_BINARY, "sim", script_file, "--scenes", ROADBOUND_SCENES_DIR,
                "--settings", ROADBOUND_CONFIG_DIR "/settings.json"};
    }

    // Runs `roadbound sim SCRIPT` with the drill set to `drill` (empty: unset) and the state
    // folder in the test's folder.
    Child run(const std::string& script, const std::string& drill) {
        const std::string script_file = (dir_ / "script.scn").string();
        std::ofstream(script_file) << script;
        const std::string out_file = (dir_ / "out.txt").string();
        const std::string err_file = (dir_ / "err.txt").string();
        std::vector<std::string> env = environment(drill);
        std::vector<std::string> args = arguments(script_file);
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

    // As run(), with no file of the child allowed to grow past 0 bytes (as on a full disk) and
    // standard error through a pipe, which that limit does not cover.
    Child run_with_full_disk(const std::string& script, const std::string& drill) {
        const std::string script_file = (dir_ / "script.scn").string();
        std::ofstream(script_file) << script;
        std::vector<std::string> env = environment(drill);
        std::vector<std::string> args = arguments(script_file);
        std::vector<char*> argv;
        std::vector<char*> envp;
        for (std::string& a : args) argv.push_back(a.data());
        for (std::string& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        int err[2];
        Child child;
        if (pipe(err) != 0) {
            ADD_FAILURE() << "no pipe";
            return child;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            const rlimit none{0, 0};
            setrlimit(RLIMIT_FSIZE, &none);
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(err[1], 2);
            close(err[0]);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(err[1]);
        char buffer[4096];
        for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) child.err.append(buffer, static_cast<std::size_t>(n));
        close(err[0]);
        EXPECT_GT(pid, 0);
        if (pid > 0) waitpid(pid, &child.status, 0);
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

TEST_F(CrashReportTest, FilesThatCannotBeWrittenAreNamedOnStandardError) {
    const Child child = run_with_full_disk(noisy_script(10), "segv:30");
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.err;
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(child.err, found, std::regex("roadbound: crashed \\(SIGSEGV\\); crash report in (.*)\n")))
        << child.err;
    const std::string folder = found[1].str();
    EXPECT_NE(child.err.find("roadbound: the crash report in " + folder +
                             " is incomplete: could not write version.txt, log.txt, recording.rbrec, backtrace.txt "
                             "(file too large)\n"),
              std::string::npos)
        << child.err;
    EXPECT_EQ(fs::file_size(fs::path(folder) / "log.txt"), 0u);
}

TEST_F(CrashReportTest, AFaultWhileReportingEndsTheProcessWithTheLineAlreadySaid) {
    const Child child = run(noisy_script(10), "segv-in-report:30");
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.err;
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(child.err, found, std::regex("roadbound: crashed \\(SIGSEGV\\); crash report in (.*)\n")))
        << child.err;
    // The second fault is not handled again: one line, and everything but the backtrace written.
    EXPECT_EQ(std::count(child.err.begin(), child.err.end(), '\n'), 1) << child.err;
    const fs::path report = found[1].str();
    EXPECT_NE(read_bytes(report / "version.txt").find("signal SIGSEGV"), std::string::npos);
    EXPECT_NE(read_bytes(report / "log.txt").find(missing_line(first_missing + 9)), std::string::npos);
    EXPECT_TRUE(std::holds_alternative<Recording>(Recording::decode(read_bytes(report / "recording.rbrec"))));
    EXPECT_EQ(read_bytes(report / "backtrace.txt"), "SIGSEGV\n\n");
}

// Set by the death test below and read at the very end of its process, after every static
// object is destroyed: registered before any is constructed, it runs after all are gone.
bool crash_after_exit = false;
void crash_if_asked() {
    if (crash_after_exit) raise(SIGSEGV);
}
__attribute__((constructor(101))) void register_crash_after_exit() { std::atexit(crash_if_asked); }

TEST_F(CrashReportTest, AFatalSignalAfterExitFindsTheHandlerGone) {
    const std::string state = (dir_ / "state").string();
    EXPECT_EXIT(
        {
            // The action before install() is the one put back: here the kernel's default.
            signal(SIGSEGV, SIG_DFL);
            setenv("XDG_STATE_HOME", state.c_str(), 1);
            CrashReport::install("0.0.0");
            crash_after_exit = true;
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), ::testing::Not(::testing::HasSubstr("crash")));
    EXPECT_FALSE(fs::exists(crashes()));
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
