// The preference store under injected I/O faults: every read, write and sync SQLite makes for a
// scripted session fails in turn, with a full disk or an I/O error, and the store must come
// out sound and holding every write it acknowledged.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/prefs.h"
#include "support/faulty_vfs.h"
#include "support/temp_dir.h"

namespace rb {
namespace {

namespace fs = std::filesystem;
using test::FaultyVfs;
using test::FileOp;

// Values as the store file holds them, read with the plain default VFS.
struct StoreFile {
    // "ok" for a sound file, else the problems found or the reason it could not be opened. It
    // stays empty when the check could not be prepared, which fails a comparison with "ok" as
    // well.
    std::string integrity;
    std::map<std::string, int32_t> rows;
};

StoreFile read_store(const std::string& path) {
    StoreFile out;
    sqlite3* raw = nullptr;
    // Without the create flag a missing file is an error and not a new, empty store. Naming the
    // VFS keeps injected faults away from this check.
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, "unix");
    // SQLite usually hands out a connection even when opening fails, and that one must be closed
    // too, so it gets its owner before rc is looked at.
    const Prefs::Db db(raw);
    if (rc != SQLITE_OK) {
        out.integrity = "cannot open: " + std::string(sqlite3_errstr(rc));
        return out;
    }
    // Runs `row` on each result row. A statement that cannot be prepared yields no rows, so the
    // caller's comparison sees missing data.
    auto each_row = [&](const char* sql, auto&& row) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &statement, nullptr) != SQLITE_OK) return;
        const Prefs::Statement owned(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
    };
    each_row("PRAGMA integrity_check", [&](sqlite3_stmt* s) {
        // The check returns one row saying "ok", or a row for each problem; joined together,
        // anything but a lone "ok" differs from it.
        out.integrity += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    });
    each_row("SELECT key, value FROM prefs", [&](sqlite3_stmt* s) {
        // Building the map's key copies the text, which SQLite keeps valid only until the next
        // step.
        out.rows[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int(s, 1);
    });
    return out;
}

// A session as the game writes: new keys and replaced values, a value written twice, extremes.
const std::vector<std::pair<std::string, int32_t>> session = {
    {"cash", 100},       {"level", 1},   {"cash", 250}, {"sound", 0},       {"level", 2},
    {"cash", INT32_MAX}, {"sound", 1},   {"type", 3},   {"cash", INT32_MIN}, {"level", 2},
    {"type", -1},        {"level", 10},
};

// Collects the errors the store logs and hands out separate paths, so that a test can open, break
// and reopen stores and then compare the file with what was reported.
class PrefsFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.ok());
        log_.set_sink([this](LogLevel level, std::string_view text) {
            // Only errors are kept; the tests count them exactly, and a message of a lower level
            // must not disturb the count.
            if (level == LogLevel::error) errors_.emplace_back(text);
        });
    }

    // A fresh store file for one case.
    std::string fresh_path() {
        // A folder for each case and not just a file name: SQLite puts its -wal and -shm files
        // beside the store, and leftovers must not reach the next case.
        const fs::path case_dir = dir_ / std::to_string(++cases_);
        fs::create_directories(case_dir);
        return (case_dir / "prefs.sqlite3").string();
    }

    Log log_;
    std::vector<std::string> errors_;
    rb::test::TempDir temp_{"prefs_fault_test"};  // first: removed after the members below
    fs::path dir_ = temp_.path();
    int cases_ = 0;
};

// One kind of fault: the file operation that fails, the SQLite code it fails with, and a name for
// the test's trace.
struct Fault {
    FileOp op;
    int code;
    const char* name;
};

// Runs the session once without faults to count the file calls, then repeats it on a fresh store
// for each of those calls with that one call failing. After each run the file is compared with a
// record of which writes the store confirmed.
TEST_F(PrefsFaultTest, EveryFaultOfASessionKeepsTheStoreSoundAndEveryAcknowledgedWrite) {
    FaultyVfs vfs;
    // How many calls of each kind opening the store and the session make without faults.
    int calls[3] = {};
    {
        const std::string path = fresh_path();
        vfs.heal();
        {
            Prefs prefs(log_, path);
            ASSERT_TRUE(prefs.persistent());
            for (const auto& [key, value] : session) ASSERT_TRUE(prefs.set_int(key, value));
        }
        // Read after the store has closed, so the calls made by closing it are counted and get
        // their faults as well.
        for (FileOp op : {FileOp::read, FileOp::write, FileOp::sync}) calls[static_cast<int>(op)] = vfs.count(op);
        ASSERT_TRUE(errors_.empty()) << errors_.front();
    }
    // Each of the 12 writes of the session has to reach the file and be synced by itself. Fewer
    // calls would mean that a confirmed write can still be waiting somewhere.
    ASSERT_GT(calls[static_cast<int>(FileOp::write)], static_cast<int>(session.size()));
    ASSERT_GT(calls[static_cast<int>(FileOp::sync)], static_cast<int>(session.size()));

    const std::vector<Fault> faults = {
        {FileOp::write, SQLITE_FULL, "write, disk full"},
        {FileOp::write, SQLITE_IOERR_WRITE, "write, I/O error"},
        {FileOp::sync, SQLITE_IOERR_FSYNC, "sync, I/O error"},
        {FileOp::read, SQLITE_IOERR_READ, "read, I/O error"},
    };
    int injected = 0;
    for (const Fault& fault : faults) {
        // Calls are numbered from 1, and the bound is the count from the run without faults.
        for (int nth = 1; nth <= calls[static_cast<int>(fault.op)]; ++nth) {
            SCOPED_TRACE(std::string(fault.name) + " at call " + std::to_string(nth));
            const std::string path = fresh_path();
            errors_.clear();
            std::map<std::string, int32_t> acknowledged;
            // Values written after a key's last acknowledged write: SQLite may have made a write
            // durable whose sync then failed, and a refused value is stored with a later write.
            std::map<std::string, std::set<int32_t>> pending;
            // False when the fault hit the opening; the store then works from memory alone and
            // nothing it takes counts as stored.
            bool persistent = false;
            bool refused = false;
            vfs.fail(fault.op, nth, fault.code);
            {
                Prefs prefs(log_, path);
                persistent = prefs.persistent();
                for (const auto& [key, value] : session) {
                    // The -7 is what get_int returns for a missing key. No value of the session
                    // equals it, so a lost value cannot pass unseen.
                    const bool ok = prefs.set_int(key, value);
                    // The game goes on with the value either way.
                    EXPECT_EQ(prefs.get_int(key, -7), value);
                    refused = refused || !ok;
                    // A confirmed write ends the doubt about its key, so the older candidates are
                    // dropped. If cash 100 is confirmed and 250 refused, the file may hold either;
                    // once a later cash is confirmed, only that one is accepted until another
                    // write is refused.
                    if (ok && persistent) {
                        acknowledged[key] = value;
                        pending[key].clear();
                    } else {
                        pending[key].insert(value);
                    }
                }
            }
            // Asked only after the store is gone, because the fault may fire while it closes.
            injected += vfs.faults();
            vfs.heal();
            // Reported once, whatever the fault broke; a fault SQLite recovered from by itself
            // (a failed read of a page it could read again) may go unreported.
            EXPECT_LE(errors_.size(), 1u);
            if (refused || !persistent) {
                EXPECT_EQ(errors_.size(), 1u);
            }
            // A fault during creation may leave no file at all. That is acceptable only when no
            // write had been confirmed.
            if (!fs::exists(path)) {
                EXPECT_TRUE(acknowledged.empty());
                continue;
            }
            const StoreFile stored = read_store(path);
            EXPECT_EQ(stored.integrity, "ok");
            for (const auto& [key, value] : acknowledged) {
                const auto found = stored.rows.find(key);
                ASSERT_NE(found, stored.rows.end()) << "lost " << key;
                // A value other than the confirmed one must be one that was tried after it; an
                // older value would mean that a confirmed write was undone.
                if (found->second != value) {
                    EXPECT_EQ(pending[key].count(found->second), 1u) << key << " = " << found->second;
                }
            }
            for (const auto& [key, value] : stored.rows)
                if (!acknowledged.count(key)) {
                    // A key without any confirmed write may still be in the file, but only with a
                    // value the session tried to store.
                    EXPECT_EQ(pending[key].count(value), 1u) << key << " = " << value;
                }
        }
    }
    std::cout << "faults injected: " << injected << " (reads " << calls[0] << ", writes " << calls[1] << ", syncs " << calls[2] << ")\n";
    // Every planned fault fired: the session without faults made exactly those calls.
    int planned = 0;
    // Writes are counted twice, as they fail in two ways. With 10 reads, 40 writes and 30 syncs
    // the plan would be 10 + 2 * 40 + 30 = 120 faults, one for each run.
    for (const Fault& fault : faults) planned += calls[static_cast<int>(fault.op)];
    EXPECT_EQ(injected, planned);
}

TEST_F(PrefsFaultTest, ADiskThatStaysFullIsReportedOnceAndEverythingIsStoredOnceThereIsRoom) {
    FaultyVfs vfs;
    const std::string path = fresh_path();
    {
        Prefs prefs(log_, path);
        ASSERT_TRUE(prefs.persistent());
        ASSERT_TRUE(prefs.set_int("cash", 1));
        // The last argument makes the fault last: this write and those after it fail until heal().
        vfs.fail(FileOp::write, 1, SQLITE_FULL, true);
        for (int32_t i = 2; i <= 20; ++i) {
            EXPECT_FALSE(prefs.set_int("cash", i));
            EXPECT_FALSE(prefs.set_int("level", i));
            EXPECT_EQ(prefs.get_int("cash"), i);
        }
        // 38 refused writes, one message, and it names the first of them: cash = 2.
        EXPECT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_.front().find("\"cash\" = 2"), std::string::npos) << errors_.front();
        // Read while the store is still open: the file holds the last confirmed state and none of
        // the refused values.
        EXPECT_EQ(read_store(path).rows, (std::map<std::string, int32_t>{{"cash", 1}}));

        vfs.heal();
        // The first write that succeeds takes the waiting ones along, so cash and level arrive
        // with their latest value, 20, though neither is set again.
        EXPECT_TRUE(prefs.set_int("sound", 1));
        EXPECT_EQ(errors_.size(), 1u);
    }
    const StoreFile stored = read_store(path);
    EXPECT_EQ(stored.integrity, "ok");
    EXPECT_EQ(stored.rows, (std::map<std::string, int32_t>{{"cash", 20}, {"level", 20}, {"sound", 1}}));
}

// The clock of the store's reminders, moved by hand.
std::chrono::steady_clock::time_point fake_now{};
// A plain function, passed to Prefs by address. The tests move fake_now between calls, so a minute
// passes without any waiting.
std::chrono::steady_clock::time_point read_fake_clock() { return fake_now; }

TEST_F(PrefsFaultTest, ValuesOnlyInMemoryAreCountedEveryMinuteAndAtClose) {
    FaultyVfs vfs;
    const std::string path = fresh_path();
    {
        Prefs prefs(log_, path, &read_fake_clock);
        ASSERT_TRUE(prefs.set_int("cash", 1));
        vfs.fail(FileOp::write, 1, SQLITE_FULL, true);
        for (const char* key : {"cash", "level", "sound"}) EXPECT_FALSE(prefs.set_int(key, 7));
        // Keys are counted and not writes. Cash counts too, although the file has an older value
        // for it.
        EXPECT_EQ(prefs.unsaved(), 3u);
        ASSERT_EQ(errors_.size(), 1u);

        fake_now += std::chrono::seconds(59);
        EXPECT_FALSE(prefs.set_int("cash", 8));
        EXPECT_EQ(errors_.size(), 1u);
        // 59 seconds bring no reminder and the 60th does. The 30 seconds further down bring none,
        // since the minute starts again at each reminder.
        fake_now += std::chrono::seconds(1);
        EXPECT_FALSE(prefs.set_int("cash", 9));
        ASSERT_EQ(errors_.size(), 2u);
        EXPECT_NE(errors_[1].find("still takes no writes: 3 values only in memory"), std::string::npos) << errors_[1];
        fake_now += std::chrono::seconds(30);
        EXPECT_FALSE(prefs.set_int("cash", 10));
        EXPECT_EQ(errors_.size(), 2u);
    }
    // The third message comes from closing the store. It still says 3 values, although cash alone
    // was refused four times, and it names the keys that are lost.
    ASSERT_EQ(errors_.size(), 3u);
    EXPECT_NE(errors_[2].find("3 values never reached"), std::string::npos) << errors_[2];
    EXPECT_NE(errors_[2].find("lost as the game closes (\"cash\", \"level\", \"sound\")"), std::string::npos) << errors_[2];
    EXPECT_EQ(read_store(path).rows, (std::map<std::string, int32_t>{{"cash", 1}}));
}

// A write that finds room while the retries after it do not: the keys still waiting stay whole.
TEST_F(PrefsFaultTest, ARetryThatFailsAgainKeepsEveryWaitingKey) {
    FaultyVfs vfs;
    const std::string path = fresh_path();
    {
        Prefs prefs(log_, path);
        // Written before the measurement, so that whatever the first write of a new store costs is
        // not part of it.
        ASSERT_TRUE(prefs.set_int("probe", 0));
        vfs.heal();
        // As many writes as the new key below takes.
        ASSERT_TRUE(prefs.set_int("measure", 1));
        // The price in write calls of storing one new key, used below to place the fault just
        // behind such a write.
        const int writes_of_one = vfs.count(FileOp::write);
        ASSERT_GT(writes_of_one, 0);
        vfs.fail(FileOp::write, 1, SQLITE_FULL, true);
        EXPECT_FALSE(prefs.set_int("cash", 5));
        EXPECT_FALSE(prefs.set_int("level", 2));
        // Lets exactly one key through. If a key takes 2 writes, calls 1 and 2 succeed for "sound"
        // and call 3, the first of the retries, fails.
        vfs.fail(FileOp::write, writes_of_one + 1, SQLITE_FULL, true);
        // The result speaks for this key alone: it is true although the retries of cash and level
        // failed again.
        EXPECT_TRUE(prefs.set_int("sound", 1));
        EXPECT_EQ(prefs.unsaved(), 2u);
        vfs.heal();
        // Now the disk has room, and this one write brings both waiting keys with it.
        EXPECT_TRUE(prefs.set_int("type", 3));
        EXPECT_EQ(prefs.unsaved(), 0u);
    }
    const std::map<std::string, int32_t> all = {{"cash", 5}, {"level", 2}, {"measure", 1}, {"probe", 0}, {"sound", 1}, {"type", 3}};
    EXPECT_EQ(read_store(path).rows, all);
}

TEST_F(PrefsFaultTest, ValuesOnlyInMemoryAreStoredAtCloseWhenTheDiskHasRoomAgain) {
    FaultyVfs vfs;
    const std::string path = fresh_path();
    {
        Prefs prefs(log_, path);
        vfs.fail(FileOp::write, 1, SQLITE_FULL, true);
        EXPECT_FALSE(prefs.set_int("cash", 5));
        EXPECT_FALSE(prefs.set_int("level", 2));
        // No write follows, so only closing the store can save the two values.
        vfs.heal();
    }
    // The one message is from the first refusal. A close that stores everything has nothing to
    // add.
    EXPECT_EQ(errors_.size(), 1u);
    const StoreFile stored = read_store(path);
    EXPECT_EQ(stored.integrity, "ok");
    EXPECT_EQ(stored.rows, (std::map<std::string, int32_t>{{"cash", 5}, {"level", 2}}));
}

TEST_F(PrefsFaultTest, AReadThatFailsGivesDefaultsAndLeavesTheFileAsItWas) {
    FaultyVfs vfs;
    const std::string path = fresh_path();
    {
        Prefs prefs(log_, path);
        for (const auto& [key, value] : session) ASSERT_TRUE(prefs.set_int(key, value));
    }
    const StoreFile before = read_store(path);
    vfs.heal();
    { Prefs prefs(log_, path); }
    // The reads of opening and closing a filled store without any other work; each of them fails
    // once below.
    const int reads = vfs.count(FileOp::read);
    ASSERT_GT(reads, 0);
    int refused = 0;
    for (int nth = 1; nth <= reads; ++nth) {
        SCOPED_TRACE("read " + std::to_string(nth));
        errors_.clear();
        vfs.fail(FileOp::read, nth, SQLITE_IOERR_READ);
        {
            Prefs prefs(log_, path);
            // Two outcomes are allowed: SQLite got over the fault and all values are there, or the
            // store gave up the file, said so once and holds none of them. A store loaded in part
            // would fail either branch.
            if (prefs.persistent()) {
                for (const auto& [key, value] : before.rows) EXPECT_EQ(prefs.get_int(key, -7), value) << key;
            } else {
                ++refused;
                ASSERT_EQ(errors_.size(), 1u);
                EXPECT_NE(errors_.front().find("disk I/O error"), std::string::npos) << errors_.front();
                for (const auto& [key, value] : before.rows) EXPECT_FALSE(prefs.has(key)) << key;
            }
        }
        vfs.heal();
        // A read that fails says nothing about the content, so the file must stay in place and not
        // be set aside as broken.
        EXPECT_FALSE(fs::exists(path + ".broken-1")) << (errors_.empty() ? "" : errors_.front());
        const StoreFile after = read_store(path);
        EXPECT_EQ(after.integrity, "ok");
        EXPECT_EQ(after.rows, before.rows);
    }
    // Without a single refused opening, the stricter branch above would not have been tested at
    // all.
    EXPECT_GT(refused, 0);
}

// What a run killed in the middle leaves: the store with its write-ahead log not yet copied back.
TEST_F(PrefsFaultTest, AWriteAheadLogLeftByAKilledRunIsRecovered) {
    const std::string path = fresh_path();
    const std::string left = (fs::path(path).parent_path() / "left.sqlite3").string();
    {
        Prefs prefs(log_, path);
        ASSERT_TRUE(prefs.persistent());
        for (const auto& [key, value] : session) ASSERT_TRUE(prefs.set_int(key, value));
        // Copied while the connection is open, as the files stand when the process dies.
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::copy_file(path + suffix, left + suffix, fs::copy_options::overwrite_existing);
    }
    // An empty log would mean that the main file already had everything, and the recovery below
    // would prove nothing.
    ASSERT_GT(fs::file_size(left + "-wal"), 0u);
    {
        Prefs recovered(log_, left);
        ASSERT_TRUE(recovered.persistent());
        std::map<std::string, int32_t> expected;
        // Later entries overwrite earlier ones, leaving the last value of each key: cash
        // INT32_MIN, level 10, sound 1 and type -1, the four rows counted at the end.
        for (const auto& [key, value] : session) expected[key] = value;
        for (const auto& [key, value] : expected) EXPECT_EQ(recovered.get_int(key, -7), value) << key;
    }
    // A log left behind is normal after a killed run, so recovering it is not reported as an
    // error.
    EXPECT_TRUE(errors_.empty());
    const StoreFile stored = read_store(left);
    EXPECT_EQ(stored.integrity, "ok");
    EXPECT_EQ(stored.rows.size(), 4u);
}

}  // namespace
}  // namespace rb
