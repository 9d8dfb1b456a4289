// Kills a process that is writing preferences at random moments and checks that the store is
// sound afterwards and that no write the process saw succeed was lost.

#include "engine/log.h"
#include "engine/prefs.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifndef PREFS_WRITER_PATH
#error "PREFS_WRITER_PATH must name the prefs_writer program built from tests/tools/prefs_writer.cpp"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t key_count = 7;  // as in prefs_writer
constexpr int rounds = 24;

// One prefs_writer process and the read end of its standard output. If a test assertion ends
// the round early, the process is still killed and reaped.
class Writer {
public:
    explicit Writer(const std::string& store) {
        std::array<int, 2> pipe_ends{};
        if (pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
        std::string program = PREFS_WRITER_PATH;
        std::string argument = store;
        std::array<char*, 3> argv = {program.data(), argument.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_ends[1]);
        out_ = pipe_ends[0];
    }
    ~Writer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) {
            close(out_);
        }
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool started() const { return pid_ > 0 && out_ >= 0; }
    const std::string& output() const { return output_; }

    // Collects output until `deadline`, or until the first complete line when `first_line`.
    void read_until(Clock::time_point deadline, bool first_line) {
        while (!eof_ && !(first_line && output_.find('\n') != std::string::npos)) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return;
            }
            const timespec timeout = {static_cast<time_t>(left.count() / 1000000000),
                                      static_cast<long>(left.count() % 1000000000)};
            pollfd ready = {out_, POLLIN, 0};
            if (ppoll(&ready, 1, &timeout, nullptr) > 0) {
                read_some();
            }
        }
    }

    // SIGKILLs the writer, reaps it and collects what it wrote before dying. Returns its status.
    int kill_and_reap() {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        while (!eof_) {
            read_some();
        }
        return status;
    }

private:
    void read_some() {
        std::array<char, 4096> buffer{};
        const ssize_t got = read(out_, buffer.data(), buffer.size());
        if (got > 0) {
            output_.append(buffer.data(), static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            eof_ = true;
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
    bool eof_ = false;
};

struct Ack {
    std::size_t key;
    int32_t value;
};

// Complete "k<i> <value>" lines. A line cut short by the kill was never acknowledged.
bool parse_acks(const std::string& output, std::vector<Ack>& acks, std::string& problem) {
    std::size_t start = 0;
    for (std::size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        Ack ack{};
        const char* first = line.data();
        const char* last = line.data() + line.size();
        const bool well_formed = line.size() >= 4 && line[0] == 'k' && line[1] >= '0' &&
                                 line[1] < static_cast<char>('0' + key_count) && line[2] == ' ';
        if (well_formed) {
            ack.key = static_cast<std::size_t>(line[1] - '0');
            const auto [rest, error] = std::from_chars(first + 3, last, ack.value);
            if (error == std::errc() && rest == last) {
                acks.push_back(ack);
                continue;
            }
        }
        problem = "unexpected line from the writer: \"" + line + "\"";
        return false;
    }
    return true;
}

std::string integrity_of(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    const rb::Prefs::Db db(raw);
    sqlite3_stmt* statement_raw = nullptr;
    if (sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &statement_raw, nullptr) != SQLITE_OK) {
        return sqlite3_errmsg(raw);
    }
    const rb::Prefs::Statement statement(statement_raw);
    std::string result;
    while (sqlite3_step(statement_raw) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_raw, 0));
        result += (result.empty() ? "" : "\n") + std::string(text != nullptr ? text : "");
    }
    return result;
}

std::string describe(int status) {
    if (WIFEXITED(status)) {
        return "the writer exited by itself with status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "the writer died of signal " + std::to_string(WTERMSIG(status));
    }
    return "the writer ended with wait status " + std::to_string(status);
}

class PrefsKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.ok());
        log_.set_sink([this](rb::LogLevel, std::string_view line) { lines_.emplace_back(line); });
    }

    rb::test::TempDir temp_{"prefs_kill_test"};  // first: removed after the members below
    fs::path dir_ = temp_.path();
    rb::Log log_;
    std::vector<std::string> lines_;
};

TEST_F(PrefsKillTest, KilledWriterLosesNoAcknowledgedWrite) {
    const std::string path = (dir_ / "prefs.sqlite3").string();
    // The store exists before the first kill. A kill while SQLite creates the file can leave it
    // empty, and an empty store file is set aside as broken: not what this test is about.
    { const rb::Prefs create(log_, path); }
    ASSERT_TRUE(lines_.empty());

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay_us(0, 30000);

    // What the store must hold for each key: the last acknowledged value, or what the previous
    // round found when this round acknowledged nothing for that key.
    std::array<int32_t, key_count> expected{};
    std::size_t total_acks = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int32_t last = *std::max_element(expected.begin(), expected.end());
        std::string output;
        {
            Writer writer(path);
            ASSERT_TRUE(writer.started());
            // Most kills land among the writes; every fourth may land while the store opens.
            if (round % 4 != 0) {
                writer.read_until(Clock::now() + std::chrono::seconds(10), true);
            }
            writer.read_until(Clock::now() + std::chrono::microseconds(delay_us(rng)), false);
            const int status = writer.kill_and_reap();
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << describe(status);
            output = writer.output();
        }
        if (round % 4 != 0) {
            ASSERT_NE(output.find('\n'), std::string::npos) << "the writer acknowledged nothing";
        }

        std::vector<Ack> acks;
        std::string problem;
        ASSERT_TRUE(parse_acks(output, acks, problem)) << problem;
        for (const Ack& ack : acks) {
            // The writer counts up by one from the largest stored value, one key after another.
            ASSERT_EQ(ack.value, last + 1);
            ASSERT_EQ(ack.key, static_cast<std::size_t>(ack.value) % key_count);
            expected[ack.key] = ack.value;
            last = ack.value;
        }
        total_acks += acks.size();

        // No connection is open while a writer starts: each check opens and closes its own.
        ASSERT_EQ(integrity_of(path), "ok");
        const rb::Prefs prefs(log_, path);
        ASSERT_TRUE(prefs.persistent());
        EXPECT_TRUE(lines_.empty()) << lines_.front();
        // The write in flight at the kill may have committed without being acknowledged.
        const int32_t in_flight = last + 1;
        const std::size_t in_flight_key = static_cast<std::size_t>(in_flight) % key_count;
        for (std::size_t key = 0; key < key_count; ++key) {
            const int32_t stored = prefs.get_int("k" + std::to_string(key));
            if (key == in_flight_key && stored == in_flight) {
                expected[key] = stored;
            }
            EXPECT_EQ(stored, expected[key]) << "k" << key;
        }
    }
    EXPECT_GT(total_acks, 0u);
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename().string().find(".broken-"), std::string::npos) << entry.path();
    }
}

}  // namespace
