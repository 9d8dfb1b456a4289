/*
 * Tests which addresses System::open_url accepts, how refusals are logged, the quit request, and
 * the opener that starts xdg-open as a child process. SystemTest swaps the opener and the log sink
 * for recorders, so opened_ and lines_ show what passed and what was refused without starting a
 * process. SystemOpenerTest keeps the built-in opener and lets it find a script on PATH. That
 * script runs on its own time and reports through a file, so the tests poll for it with
 * next_record() and read process states from /proc, which needs Linux.
 */
#include "engine/system.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log.h"
#include "support/temp_dir.h"

namespace {

using rb::Log;
using rb::LogLevel;
using rb::System;

struct Line {
    LogLevel level;
    // An owned copy, because the sink receives only a view of the text.
    std::string text;
};

class SystemTest : public testing::Test {
protected:
    // The callbacks use vectors declared further down. That works because they run only when a
    // test calls open_url, after the whole fixture is built.
    SystemTest() {
        log_.set_sink([this](LogLevel level, std::string_view text) { lines_.push_back({level, std::string(text)}); });
        system_.set_opener([this](std::string_view address) { opened_.emplace_back(address); });
    }

    // Declared before system_, whose constructor takes it.
    Log log_;
    System system_{log_};
    std::vector<Line> lines_;
    std::vector<std::string> opened_;
};

TEST_F(SystemTest, AcceptedAddressesReachTheOpenerUnchanged) {
    const std::string accepted[] = {
        "http://example.com",
        "https://example.com/roadbound/privacy?lang=en&x=%20",
        "market://details?id=com.example.roadbound",
        // Shell syntax is harmless: no shell sees the address, so it passes as it is.
        "http://x;rm${IFS}-rf${IFS}/",
        "https://example.com/?q=$(id)&r=`id`|tee",
    };
    for (const std::string& address : accepted) {
        SCOPED_TRACE(address);
        // Cleared each round, so the comparison below proves exactly one opener call per address.
        // lines_ is left to grow, so the final check covers all the addresses.
        opened_.clear();
        EXPECT_TRUE(system_.open_url(address));
        EXPECT_EQ(opened_, std::vector<std::string>{address});
    }
    EXPECT_TRUE(lines_.empty());
}

TEST_F(SystemTest, OtherAddressesAreRefusedWithOneErrorLine) {
    struct Case {
        std::string address;
        std::string reason;
    };
    const Case refused[] = {
        {"", "empty"},
        {"file:///etc/passwd", "expected an http://, https:// or market:// address"},
        {"javascript:alert(1)", "expected an http://"},
        {"ftp://example.com", "expected an http://"},
        {"market:details?id=x", "expected an http://"},
        {"HTTP://example.com", "expected an http://"},
        {"-http://example.com", "expected an http://"},
        {"https://", "expected an http://"},
        {"http://x; rm -rf /", "space"},
        {"https://example.com/\nerror: forged line", "control character"},
        {"https://example.com/\ta", "control character"},
        {std::string("https://example.com/\0a", 22), "control character"},
        {"https://example.com/caf\xc3\xa9", "non-ASCII"},
    };
    for (const Case& bad : refused) {
        SCOPED_TRACE(bad.address);
        lines_.clear();
        EXPECT_FALSE(system_.open_url(bad.address));
        // Fatal, because the checks below read lines_[0].
        ASSERT_EQ(lines_.size(), 1u);
        EXPECT_EQ(lines_[0].level, LogLevel::error);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(lines_[0].text.rfind("cannot open address \"", 0), 0u) << lines_[0].text;
        EXPECT_NE(lines_[0].text.find(bad.reason), std::string::npos) << lines_[0].text;
        // The address is quoted in the message, so a raw line break in it would make "error:
        // forged line" look like a log entry of its own. The length 3 keeps the zero byte in the
        // searched set.
        EXPECT_EQ(lines_[0].text.find_first_of(std::string("\n\t\0", 3)), std::string::npos) << lines_[0].text;
    }
    EXPECT_TRUE(opened_.empty());
}

// Entries match as whole strings, so "/a/" and the bare host are refused although "/a" is listed.
// Listing a file: address doesn't help it, because the scheme rule still applies.
TEST_F(SystemTest, AllowListKeepsOnlyItsAddressesAndNeverWidensTheSchemes) {
    system_.allow({"https://example.com/a", "file:///etc/passwd"});
    EXPECT_TRUE(system_.open_url("https://example.com/a"));
    EXPECT_FALSE(system_.open_url("https://example.com/b"));
    EXPECT_FALSE(system_.open_url("https://example.com/a/"));
    EXPECT_FALSE(system_.open_url("https://example.com"));
    EXPECT_FALSE(system_.open_url("file:///etc/passwd"));
    EXPECT_EQ(opened_, std::vector<std::string>{"https://example.com/a"});
    // One line per refusal in call order: index 0 is "/b" and index 3 is the file: address.
    ASSERT_EQ(lines_.size(), 4u);
    EXPECT_NE(lines_[0].text.find("not one of the addresses in the settings"), std::string::npos) << lines_[0].text;
    EXPECT_NE(lines_[3].text.find("expected an http://"), std::string::npos) << lines_[3].text;

    // An empty list replaces the old one and refuses everything. That differs from never calling
    // allow(), where any address with an accepted scheme opens.
    system_.allow({});
    EXPECT_FALSE(system_.open_url("https://example.com/a"));
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(SystemTest, QuitIsARequestUntilCleared) {
    EXPECT_FALSE(system_.quit_requested());
    system_.quit();
    // The second call shows that quit is a flag, not a count: a single clear_quit() undoes both.
    system_.quit();
    EXPECT_TRUE(system_.quit_requested());
    system_.clear_quit();
    EXPECT_FALSE(system_.quit_requested());
}

// The system opener, run against a stand-in xdg-open found first on PATH. The stand-in writes
// its process id and its arguments to opened-<pid> in the test directory.
class SystemOpenerTest : public testing::Test {
protected:
    // Set up here rather than in a constructor because ASSERT macros need a function that returns
    // void.
    void SetUp() override {
        ASSERT_TRUE(temp_.ok());
        std::filesystem::create_directory(dir_ / "bin");
        std::filesystem::create_directory(dir_ / "empty");
        const std::filesystem::path script = dir_ / "bin" / "xdg-open";
        // The script writes to a ".part" file and renames it, so a record is complete once its
        // final name appears. The stream is a temporary, so the script itself is flushed and
        // closed before anything runs it.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "out=\"" << dir_.string() << "/opened-$$\"\n"
                                 "{ echo $$; echo $#; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.part\"\n"
                                 "mv \"$out.part\" \"$out\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);

        // Stays empty when PATH is unset, so that TearDown can tell unset from empty.
        if (const char* path = std::getenv("PATH")) saved_path_ = path;
        // The system folders stay on the path because the script needs mv.
        set_path((dir_ / "bin").string() + ":/usr/bin:/bin");
    }
    void TearDown() override {
        if (saved_path_) {
            setenv("PATH", saved_path_->c_str(), 1);
        } else {
            unsetenv("PATH");
        }
    }

    static void set_path(const std::string& path) { setenv("PATH", path.c_str(), 1); }

    // Waits for the next record the stand-in writes and returns its lines: pid, argc, arguments.
    std::vector<std::string> next_record() {
        // Up to 1000 tries 10 ms apart, so roughly ten seconds before giving up.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
                const std::string name = entry.path().filename().string();
                if (!name.starts_with("opened-") || name.ends_with(".part")) continue;
                std::ifstream in(entry.path());
                std::vector<std::string> lines;
                for (std::string line; std::getline(in, line);) lines.push_back(line);
                // Removing the record means the next call waits for a new one instead of returning
                // this one again.
                std::filesystem::remove(entry.path());
                return lines;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Not fatal, since this function returns a value; callers must check the result before
        // indexing it.
        ADD_FAILURE() << "the stand-in xdg-open wrote nothing";
        return {};
    }

    static std::string process_state(const std::string& pid) {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return "gone";
        // The process name stands in parentheses and may itself contain ")", so the last one is
        // used. In "123 (sh) Z 1" it is at index 7, and the state letter follows two places later,
        // at 9.
        const std::size_t end_of_name = line.rfind(')');
        return end_of_name == std::string::npos ? "?" : line.substr(end_of_name + 2, 1);
    }

    // Waits until the process has exited and is waiting to be reaped.
    static void wait_for_zombie(const std::string& pid) {
        // The script writes its record shortly before it exits, so a record doesn't prove that the
        // process has ended. Without this wait, the next open could find it still running and have
        // nothing to reap.
        for (int attempt = 0; attempt < 1000 && process_state(pid) != "Z"; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(process_state(pid), "Z");
    }

    Log log_;
    std::vector<std::string> errors_;
    rb::test::TempDir temp_{"roadbound-system"};  // first: removed after the members below
    // Initialised from temp_, which must therefore be declared before it.
    std::filesystem::path dir_ = temp_.path();
    std::optional<std::string> saved_path_;
};

TEST_F(SystemOpenerTest, PassesTheAddressAsOneArgumentWithoutAShell) {
    log_.set_sink([this](LogLevel, std::string_view text) { errors_.emplace_back(text); });
    System system(log_);
    const std::string marker = (dir_ / "ran").string();
    // If a shell read this address, touch would create the marker file. ${IFS} stands in for
    // spaces, which open_url refuses.
    const std::string address = "https://example.com/?a=1&b=$(touch${IFS}" + marker + ");touch${IFS}" + marker + "`id`";

    ASSERT_TRUE(system.open_url(address));
    const std::vector<std::string> record = next_record();
    // Process id, argument count and one argument; an address split in two would add a line.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[1], "1");
    EXPECT_EQ(record[2], address);
    // Checked after the record has arrived, so the opener has already run with the address.
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SystemOpenerTest, FinishedOpenersAreReapedByTheNextOpenAndOnDestruction) {
    std::string second;
    {
        // The inner block ends System's life before the last check, which tests reaping by the
        // destructor.
        System system(log_);
        ASSERT_TRUE(system.open_url("https://example.com/1"));
        const std::vector<std::string> first = next_record();
        ASSERT_FALSE(first.empty());
        wait_for_zombie(first[0]);

        ASSERT_TRUE(system.open_url("https://example.com/2"));
        // Nothing waits here: the second open_url must have reaped the first child before
        // returning.
        EXPECT_EQ(process_state(first[0]), "gone");

        const std::vector<std::string> record = next_record();
        ASSERT_FALSE(record.empty());
        second = record[0];
        wait_for_zombie(second);
    }
    EXPECT_EQ(process_state(second), "gone");
}

TEST_F(SystemOpenerTest, MissingOpenerIsLoggedOnce) {
    std::vector<Line> lines;
    log_.set_sink([&lines](LogLevel level, std::string_view text) { lines.push_back({level, std::string(text)}); });
    // An empty folder as the whole PATH makes the lookup of xdg-open fail.
    set_path((dir_ / "empty").string());
    System system(log_);

    // The result is true although nothing started: it tells that the address was accepted. The
    // error line is there as soon as the call returns, so no polling is needed.
    EXPECT_TRUE(system.open_url("https://example.com/"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].text, "cannot start xdg-open for \"https://example.com/\": No such file or directory");
}

}  // namespace
