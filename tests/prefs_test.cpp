/*
 * Opens preference stores in a temporary folder, writes int32 values, reopens them and checks what
 * survived, including after damage, tampering, a full disk and unusable paths. The fixture
 * collects log output in memory, so a test can assert how many lines a store wrote at a level and
 * what they say. Most checks close one store in an inner block and open another on the same path,
 * since a value still held in memory would prove nothing about the file. A second, plain SQLite
 * connection looks at the stored rows or changes them behind the store's back. Helper functions
 * build the broken files from real stores, fixed pseudo-random bytes or a foreign table.
 */
#include "engine/prefs.h"

#include "engine/log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

// Every allocation of this test program is counted, so a test can show that reads allocate nothing.
namespace {
// Counts calls of the replaced operator new. Memory that C code such as SQLite takes with malloc
// directly does not pass through here.
std::atomic<std::size_t> allocation_count{0};
}  // namespace

// GCC 12 takes the free() of a replaced operator delete for a mismatch with operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocation_count;
    // malloc(0) may return null, which would look like running out of memory, so an empty request
    // asks for one byte.
    if (void* memory = std::malloc(size != 0 ? size : 1)) {
        return memory;
    }
    // Callers of this form of operator new do not test for null, so failure has to be an
    // exception.
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
// The sized form must be replaced along with the plain one, as both release memory that came from
// malloc. free() needs no size.
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

namespace fs = std::filesystem;
using rb::LogLevel;
using rb::Prefs;

// A file that cannot be opened reads as an empty string, without an error.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compared as a bool: a failure message holding a whole database file helps nobody.
bool holds_bytes(const fs::path& path, const std::string& expected) { return read_bytes(path) == expected; }

// Replaces earlier content. The parent folder must already exist, because a stream creates none.
// The stream closes on return, so the bytes are written out before a store opens the path.
void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A plain SQLite connection, to look at a store from outside or to tamper with it.
class RawDb {
public:
    explicit RawDb(const std::string& path) {
        sqlite3* raw = nullptr;
        rc_ = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // SQLite can hand out a connection even when opening fails, so the handle gets its owner
        // whatever the result code says.
        db_.reset(raw);
    }
    bool ok() const { return rc_ == SQLITE_OK; }
    // Runs several statements separated by semicolons and stops at the first that fails.
    bool exec(const char* sql) { return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // The first column of every row, each as its exact bytes.
    std::vector<std::string> column(const char* sql) {
        std::vector<std::string> values;
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
            // The error comes back as a value, so the comparison in the calling test fails and
            // prints SQLite's own message.
            return {"prepare failed: " + std::string(sqlite3_errmsg(db_.get()))};
        }
        const Prefs::Statement statement(raw);
        while (sqlite3_step(raw) == SQLITE_ROW) {
            // The text is fetched before its length: the byte count belongs to the converted text.
            // Passing the length keeps keys with an embedded NUL whole, and a NULL column becomes
            // an empty string of length 0.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
            values.emplace_back(text != nullptr ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
        }
        return values;
    }
    std::string single(const char* sql) {
        const std::vector<std::string> values = column(sql);
        // Anything but exactly one row gives a text such as "(0 rows)", which fails a comparison
        // readably and makes std::stoi throw where a number is needed.
        return values.size() == 1 ? values[0] : "(" + std::to_string(values.size()) + " rows)";
    }

private:
    int rc_ = SQLITE_ERROR;
    Prefs::Db db_;
};

class PrefsTest : public ::testing::Test {
protected:
    struct Line {
        LogLevel level;
        std::string text;
    };

    void SetUp() override {
        ASSERT_TRUE(temp_.ok());
        // The sink gets a view of the text, so the line is copied before it is kept.
        log_.set_sink([this](LogLevel level, std::string_view text) { lines_.push_back({level, std::string(text)}); });
    }

    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    // Returns the texts logged at one level in the order they came. Tests compare its size with
    // that of lines_ to show that no other level was used.
    std::vector<std::string> lines(LogLevel level) const {
        std::vector<std::string> found;
        for (const Line& line : lines_) {
            if (line.level == level) {
                found.push_back(line.text);
            }
        }
        return found;
    }

    // The stores are locals of the test bodies, so they are gone before this log and the lines its
    // sink fills.
    rb::Log log_;
    std::vector<Line> lines_;
    rb::test::TempDir temp_{"prefs_test"};  // first: removed after the members below
    // Initialised from temp_, so it has to be declared after it.
    fs::path dir_ = temp_.path();
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// Log messages are expected to put paths and keys in double quotes. Including the closing quote
// matters: "x/prefs.sqlite3" in quotes is not found inside "x/prefs.sqlite3.broken-1" in quotes,
// so the two names are checked apart.
std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

TEST_F(PrefsTest, ValuesSurviveReopenInAFolderCreatedOnDemand) {
    // Neither folder level exists yet, so opening the store has to create both.
    const std::string path = file("saves/deeper/prefs.sqlite3");
    {
        Prefs prefs(log_, path);
        EXPECT_TRUE(prefs.persistent());
        EXPECT_FALSE(prefs.has("cash"));
        EXPECT_EQ(prefs.get_int("cash"), 0);
        EXPECT_EQ(prefs.get_int("cash", 7), 7);
        EXPECT_TRUE(prefs.set_int("cash", 100));
        EXPECT_TRUE(prefs.set_int("level", 3));
        // Overwrites the 100 from above. The row count of 2 at the end shows that this replaced
        // the row and did not add one.
        EXPECT_TRUE(prefs.set_int("cash", 250));
        EXPECT_EQ(prefs.get_int("cash"), 250);
        EXPECT_TRUE(prefs.has("level"));
    }
    // The first store is closed by now, so these values can only come from the file.
    Prefs reopened(log_, path);
    EXPECT_EQ(reopened.path(), path);
    EXPECT_EQ(reopened.get_int("cash", -1), 250);
    EXPECT_EQ(reopened.get_int("level", -1), 3);
    EXPECT_FALSE(reopened.has("music"));
    EXPECT_EQ(reopened.get_int("music", 9), 9);
    EXPECT_TRUE(lines_.empty());

    RawDb raw(path);
    // WAL mode is recorded in the database file, so a separate connection sees it too.
    EXPECT_EQ(raw.single("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.single("SELECT count(*) FROM prefs"), "2");
}

TEST_F(PrefsTest, Int32ExtremesRoundTrip) {
    // Both ends of the range and the values around zero, where a wrong width or a lost sign would
    // show.
    const std::map<std::string, int32_t> values = {
        {"min", INT32_MIN}, {"max", INT32_MAX}, {"minus_one", -1}, {"zero", 0}, {"one", 1}};
    const std::string path = file("prefs.sqlite3");
    {
        Prefs prefs(log_, path);
        for (const auto& [key, value] : values) {
            ASSERT_TRUE(prefs.set_int(key, value));
        }
    }
    Prefs reopened(log_, path);
    for (const auto& [key, value] : values) {
        EXPECT_TRUE(reopened.has(key)) << key;
        // A fallback none of the values equals, so a missing key cannot pass.
        EXPECT_EQ(reopened.get_int(key, 12345), value) << key;
    }
}

TEST_F(PrefsTest, KeysAreStoredLiterally) {
    const std::vector<std::string> keys = {
        "'; DROP TABLE prefs; --",
        "x') ON CONFLICT DO NOTHING; DELETE FROM prefs WHERE ('1'='1",
        "a'b",
        "a''b",
        "a\"b",
        "?1",
        "%_*",
        "",
        "key with spaces",
        "sch\xc3\xb6n",
        std::string("nul\0inside", 10),
        "nul",
    };
    const std::string path = file("prefs.sqlite3");
    {
        Prefs prefs(log_, path);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // The values differ from key to key, so two keys taken for one would show. The key
            // with the NUL inside gets 11 and plain "nul" gets 12; cutting the first at its NUL
            // would make both read 12.
            ASSERT_TRUE(prefs.set_int(keys[i], static_cast<int32_t>(i) + 1)) << keys[i];
        }
        // An empty view without data is the empty key too, not a missing one.
        ASSERT_TRUE(prefs.set_int(std::string_view(), 99));
    }
    Prefs reopened(log_, path);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(reopened.get_int(keys[i], -1), keys[i].empty() ? 99 : static_cast<int32_t>(i) + 1) << keys[i];
    }
    EXPECT_TRUE(lines_.empty());

    RawDb raw(path);
    // The filter drops keys stored as another type, such as a blob, and the count below would then
    // fall short.
    const std::vector<std::string> stored = raw.column("SELECT key FROM prefs WHERE typeof(key) = 'text'");
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), std::set<std::string>(keys.begin(), keys.end()));
    // The sets above ignore repeats, so the size is compared as well to rule out a key stored
    // twice.
    EXPECT_EQ(stored.size(), keys.size());
}

TEST_F(PrefsTest, MemoryStoreKeepsNothing) {
    {
        Prefs prefs(log_, ":memory:");
        EXPECT_FALSE(prefs.persistent());
        EXPECT_TRUE(prefs.set_int("cash", 5));
        EXPECT_EQ(prefs.get_int("cash"), 5);
        EXPECT_TRUE(prefs.set_int("cash", 6));
        EXPECT_EQ(prefs.get_int("cash"), 6);
    }
    // Opened after the first store is gone. An in-memory database ends with its connection, so
    // nothing may carry over.
    Prefs again(log_, ":memory:");
    EXPECT_FALSE(again.has("cash"));
    // The name has a special meaning to SQLite. A file called this in the working directory would
    // mean it was taken for a path.
    EXPECT_FALSE(fs::exists(":memory:"));
    EXPECT_TRUE(lines_.empty());
}

TEST_F(PrefsTest, ReadsDoNotAllocate) {
    // Longer than any small-string buffer, so building a std::string key would allocate.
    const std::string_view stored_key = "a key long enough to need memory of its own";
    const std::string_view missing_key = "another key long enough to need memory of its own";
    Prefs prefs(log_, file("prefs.sqlite3"));
    ASSERT_TRUE(prefs.set_int(stored_key, 3));

    // Taken after opening and writing, which may allocate, so the difference covers the reads
    // alone. The loop holds no test macro for the same reason, as those could allocate too.
    const std::size_t before = allocation_count.load();
    int64_t sum = 0;
    for (int i = 0; i < 100; ++i) {
        // Covers a hit, a miss with a fallback and a presence check. One round adds 3 + 1 + 1 = 5,
        // so 100 rounds give 500, which also shows that the reads returned the right values.
        sum += prefs.get_int(stored_key) + prefs.get_int(missing_key, 1) + (prefs.has(stored_key) ? 1 : 0);
    }
    EXPECT_EQ(allocation_count.load() - before, 0u);
    EXPECT_EQ(sum, 100 * (3 + 1 + 1));
}

// A real store with many keys, as the game leaves it when it quits.
std::string real_store_bytes(const rb::Log& log, const fs::path& scratch) {
    {
        Prefs prefs(log, scratch.string());
        for (int i = 0; i < 200; ++i) {
            prefs.set_int("key" + std::to_string(i), i);
        }
    }
    // Read after the store has closed. In WAL mode recent writes can sit in the -wal file, and
    // closing the last connection folds them into the main file, whose bytes are all that is
    // returned here.
    return read_bytes(scratch);
}

// A real store whose key index page is overwritten: the table reads fine, the file is not sound.
std::string damaged_index_bytes(const rb::Log& log, const fs::path& scratch) {
    std::string bytes = real_store_bytes(log, scratch);
    RawDb raw(scratch.string());
    // Relies on the schema having exactly one index; with any other number std::stoi gets a text
    // like "(2 rows)" and throws.
    const int page = std::stoi(raw.single("SELECT rootpage FROM sqlite_schema WHERE type = 'index'"));
    const std::size_t page_size = std::stoul(raw.single("PRAGMA page_size"));
    // SQLite numbers pages from 1, so page 3 with 4096-byte pages would start at byte 8192. The
    // replacement is as long as the page, so the file size stays right, and only the copy in
    // memory changes.
    bytes.replace(static_cast<std::size_t>(page - 1) * page_size, page_size, page_size, '\xff');
    return bytes;
}

std::string garbage_bytes() {
    // A fixed seed gives the same bytes on every run, as the standard fixes the sequence of this
    // generator.
    std::mt19937 rng(20240611);
    std::string bytes(3000, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(rng() & 0xff);
    }
    return bytes;
}

// A sound SQLite database whose prefs table is not ours.
std::string foreign_layout_bytes(const fs::path& scratch) {
    {
        RawDb raw(scratch.string());
        raw.exec("CREATE TABLE prefs (name TEXT, amount REAL); INSERT INTO prefs VALUES ('cash', 1.5)");
    }
    // The connection is closed before the file is read back.
    return read_bytes(scratch);
}

TEST_F(PrefsTest, BrokenFileIsMovedAsideUntouchedAndTheStoreStartsAfresh) {
    // Pairs a way to build the broken bytes with a piece of text the error must contain. The
    // scratch path is where a builder may create a real database first.
    struct Case {
        const char* name;
        std::function<std::string(const fs::path& scratch)> content;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", [](const fs::path&) { return std::string(); }, "empty"},
        {"truncated",
         [this](const fs::path& scratch) {
             const std::string whole = real_store_bytes(log_, scratch);
             return whole.substr(0, whole.size() / 2);
         },
         "malformed"},
        {"damaged index", [this](const fs::path& scratch) { return damaged_index_bytes(log_, scratch); },
         "quick_check"},
        {"garbage", [](const fs::path&) { return garbage_bytes(); }, "not a database"},
        {"text", [](const fs::path&) { return std::string("cash=100\nlevel=3\n"); }, "not a database"},
        {"foreign layout", [](const fs::path& scratch) { return foreign_layout_bytes(scratch); }, "layout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case keeps scratch files and .broken-N names apart, so the first free
        // number is 1 in each.
        const fs::path folder = dir_ / c.name;
        fs::create_directories(folder);
        const std::string content = c.content(folder / "scratch.sqlite3");
        const std::string path = (folder / "prefs.sqlite3").string();
        const std::string aside = path + ".broken-1";
        write_bytes(path, content);
        // Building the content may itself open a store with the same log, so its lines are dropped
        // before the store under test opens.
        lines_.clear();
        {
            Prefs prefs(log_, path);
            EXPECT_TRUE(prefs.persistent());
            EXPECT_TRUE(holds_bytes(aside, content));
            const std::vector<std::string> errors = lines(LogLevel::error);
            // An assertion, not an expectation, because the lines below index errors[0]. With the
            // size check after it, it shows that one error and nothing else was logged.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(lines_.size(), 1u);
            EXPECT_TRUE(contains(errors[0], in_quotes(path))) << errors[0];
            EXPECT_TRUE(contains(errors[0], in_quotes(aside))) << errors[0];
            EXPECT_TRUE(contains(errors[0], c.reason)) << errors[0];
            // The entry must stay on one line, though an integrity check can report several
            // problems.
            EXPECT_EQ(errors[0].find('\n'), std::string::npos) << errors[0];

            // Nothing is carried over from the broken file, even where parts of it could still be
            // read: some contents hold "cash", others "key1".
            EXPECT_FALSE(prefs.has("cash"));
            EXPECT_FALSE(prefs.has("key1"));
            EXPECT_TRUE(prefs.set_int("cash", 250));
        }
        lines_.clear();
        // The second opening must find a sound store: it logs nothing, moves nothing aside to
        // .broken-2 and leaves the first copy as it was.
        Prefs reopened(log_, path);
        EXPECT_EQ(reopened.get_int("cash", -1), 250);
        EXPECT_TRUE(lines_.empty());
        EXPECT_FALSE(fs::exists(path + ".broken-2"));
        EXPECT_TRUE(holds_bytes(aside, content));
    }
}

TEST_F(PrefsTest, MovingAsideTakesCompanionFilesAndNeverOverwrites) {
    const std::string path = file("prefs.sqlite3");
    const std::string whole = real_store_bytes(log_, dir_ / "scratch.sqlite3");
    const std::string truncated = whole.substr(0, whole.size() / 2);
    // Journal companions of the broken file: the journal may hold its latest writes. The -shm
    // file is only an index SQLite rebuilds from the journal, so it moves but may change.
    const std::string wal = garbage_bytes();
    const std::string shm(32768, '\x5a');
    write_bytes(path, truncated);
    write_bytes(path + "-wal", wal);
    write_bytes(path + "-shm", shm);
    // Names already taken by earlier breakages.
    write_bytes(path + ".broken-1", "older");
    // Only the journal name of number 2 is taken, which must be enough to rule the number out for
    // the whole group.
    write_bytes(path + ".broken-2-wal", "older journal");
    lines_.clear();
    {
        Prefs prefs(log_, path);
        EXPECT_TRUE(prefs.persistent());
        EXPECT_TRUE(prefs.set_int("cash", 1));
    }
    EXPECT_EQ(read_bytes(path + ".broken-1"), "older");
    EXPECT_EQ(read_bytes(path + ".broken-2-wal"), "older journal");
    // Number 1 is taken by a main file and 2 by a journal, so the broken file and its companions
    // all move to 3. Using 2 for the main file would pair it with a journal that belongs to
    // another database.
    EXPECT_FALSE(fs::exists(path + ".broken-2"));
    EXPECT_TRUE(holds_bytes(path + ".broken-3", truncated));
    EXPECT_TRUE(holds_bytes(path + ".broken-3-wal", wal));
    EXPECT_EQ(fs::file_size(path + ".broken-3-shm"), shm.size());
    const std::vector<std::string> errors = lines(LogLevel::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contains(errors[0], in_quotes(path + ".broken-3"))) << errors[0];

    Prefs reopened(log_, path);
    EXPECT_EQ(reopened.get_int("cash"), 1);
    EXPECT_FALSE(reopened.has("key1"));
}

TEST_F(PrefsTest, UnusablePathFallsBackToMemoryAndLeavesFilesAlone) {
    struct Case {
        const char* name;
        // Creates the obstacle when called and returns the path that runs into it.
        std::function<std::string()> make_path;
    };
    const std::vector<Case> cases = {
        {"path is a folder",
         [this] {
             fs::create_directories(dir_ / "folder.sqlite3");
             return file("folder.sqlite3");
         }},
        {"parent is a file",
         [this] {
             write_bytes(dir_ / "plain", "not a folder");
             return file("plain/prefs.sqlite3");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make_path();
        lines_.clear();
        Prefs prefs(log_, path);
        // Unlike a broken file, an unusable path gets no fresh store in its place: values are kept
        // for this run only, after one error naming the path.
        EXPECT_FALSE(prefs.persistent());
        const std::vector<std::string> errors = lines(LogLevel::error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(contains(errors[0], in_quotes(path))) << errors[0];
        EXPECT_TRUE(prefs.set_int("cash", 3));
        EXPECT_EQ(prefs.get_int("cash"), 3);
        EXPECT_FALSE(fs::exists(path + ".broken-1"));
    }
    // The obstacles themselves must be as they were: the folder still there and empty, the plain
    // file unchanged.
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.sqlite3"));
    EXPECT_TRUE(fs::is_empty(dir_ / "folder.sqlite3"));
    EXPECT_EQ(read_bytes(dir_ / "plain"), "not a folder");
}

TEST_F(PrefsTest, TamperedRowsReadAsUnsetWithAWarning) {
    // Opened and closed at once to create the table that the raw inserts below need.
    const std::string path = file("prefs.sqlite3");
    { Prefs create(log_, path); }
    {
        RawDb raw(path);
        // Seven rows, two of them good. 'low' is one below INT32_MIN and 'edge' is exactly
        // INT32_MIN, so the pair pins the lower bound. Cutting to 32 bits would turn 'huge', 2 to
        // the power 40, into 0 and 'low' into 2147483647.
        ASSERT_TRUE(raw.exec("INSERT INTO prefs VALUES ('text', 'abc'), ('huge', 1099511627776), ('low', -2147483649), "
                             "('fraction', 2.5), (NULL, 3), ('good', 12), ('edge', -2147483648)"));
    }
    lines_.clear();
    {
        Prefs prefs(log_, path);
        EXPECT_TRUE(prefs.persistent());
        EXPECT_EQ(prefs.get_int("good"), 12);
        EXPECT_EQ(prefs.get_int("edge"), INT32_MIN);
        for (const char* key : {"text", "huge", "low", "fraction"}) {
            EXPECT_FALSE(prefs.has(key)) << key;
            EXPECT_EQ(prefs.get_int(key, 77), 77) << key;
        }
        // One warning per bad row: four named keys and the NULL key. The named ones were each read
        // twice above, so reads must not repeat the warning.
        EXPECT_EQ(lines(LogLevel::warning).size(), 5u);
        // Bad rows are no reason to move the file aside, which would log an error and lose the
        // good values.
        EXPECT_TRUE(lines(LogLevel::error).empty());
        EXPECT_TRUE(prefs.set_int("huge", 5));
    }
    lines_.clear();
    Prefs reopened(log_, path);
    EXPECT_EQ(reopened.get_int("huge"), 5);
    // Writing 'huge' replaced its bad row. The other four were skipped but not deleted, so they
    // warn again.
    EXPECT_EQ(lines(LogLevel::warning).size(), 4u);
}

// Caps the size any file of this process may grow to, as a full disk would. Writes past the
// cap fail with EFBIG instead of the default SIGXFSZ, which would end the test program.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        // Ignored before the limit is set, so no write can meet the cap while the signal still
        // ends the process.
        sigaction(SIGXFSZ, &ignore, &old_action_);
        getrlimit(RLIMIT_FSIZE, &old_limit_);
        rlimit capped = old_limit_;
        // Only the soft limit is lowered. The hard limit stays, which lets an unprivileged process
        // raise the soft one again in the destructor.
        capped.rlim_cur = bytes;
        applied_ = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap() {
        // Undone in reverse order: the limit goes first, while the signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &old_limit_);
        sigaction(SIGXFSZ, &old_action_, nullptr);
    }
    // A copy would restore the limit and the signal action a second time.
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;
    bool applied() const { return applied_; }

private:
    struct sigaction old_action_ = {};
    rlimit old_limit_ = {};
    bool applied_ = false;
};

std::uintmax_t size_or_zero(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // A missing file counts as 0, since the -wal and -shm companions need not exist.
    return ec ? 0 : size;
}

TEST_F(PrefsTest, WriteThatFailsOnAFullDiskKeepsTheStoreAndTheGameGoesOnInMemory) {
    const std::string path = file("prefs.sqlite3");
    std::map<std::string, int32_t> acknowledged;
    std::optional<std::string> failed_key;
    int32_t failed_value = 0;
    {
        Prefs prefs(log_, path);
        ASSERT_TRUE(prefs.persistent());
        {
            const rlim_t room = 256 * 1024;
            // The cap applies to each file by itself, so it starts from the largest of the three
            // and leaves 256 KiB of growth. A cap below a file's present size would make the first
            // write fail.
            const FileSizeCap cap(
                std::max({size_or_zero(path), size_or_zero(path + "-wal"), size_or_zero(path + "-shm")}) + room);
            ASSERT_TRUE(cap.applied());
            // Few keys, so the failing write most likely replaces a value rather than adds one.
            for (int32_t i = 1; i < 100000 && !failed_key; ++i) {
                const std::string key = "k" + std::to_string(i % 5);
                // The state before the write is noted, because the row on disk must still match it
                // if the write fails.
                const bool known = prefs.has(key);
                const int32_t before = prefs.get_int(key, -1);
                if (prefs.set_int(key, i)) {
                    acknowledged[key] = i;
                    continue;
                }
                failed_key = key;
                failed_value = i;
                // A refused write still counts for the running game: the new value is read back
                // although it is not on disk.
                EXPECT_EQ(prefs.get_int(key, -1), i);
                EXPECT_TRUE(prefs.has(key));
                // Still full: the store refuses again, silently, and the stored state is kept.
                EXPECT_FALSE(prefs.set_int(key, i + 1));
                EXPECT_EQ(prefs.get_int(key, -1), i + 1);
                failed_value = i + 1;
                RawDb raw(path);
                // max() gives one row even when no row matches, and coalesce turns its NULL into
                // -1. If the write of 7 to "k2" failed, the file would still hold the 2 from five
                // rounds earlier while the store already answers 8.
                EXPECT_EQ(raw.single(("SELECT coalesce(max(value), -1) FROM prefs WHERE key = '" + key + "'").c_str()),
                          std::to_string(known ? before : -1));
            }
        }
        // The cap is lifted here. Without a failed write the rest of the test would show nothing.
        ASSERT_TRUE(failed_key.has_value()) << "no write failed under the file size cap";
        const std::vector<std::string> errors = lines(LogLevel::error);
        // Two writes failed but one error is expected, so a full disk does not flood the log.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(lines_.size(), 1u);
        EXPECT_TRUE(contains(errors[0], in_quotes(*failed_key))) << errors[0];
        EXPECT_TRUE(contains(errors[0], in_quotes(path))) << errors[0];

        // With room again the game goes on writing through the same connection, and the value
        // that could not be stored is stored with the next write.
        EXPECT_TRUE(prefs.set_int("after", 1));
        acknowledged["after"] = 1;
        // The later of the two refused values is the one that must reach the file.
        acknowledged[*failed_key] = failed_value;
        EXPECT_EQ(lines(LogLevel::info).size(), 1u);
    }
    Prefs reopened(log_, path);
    for (const auto& [key, value] : acknowledged) {
        EXPECT_EQ(reopened.get_int(key, -1), value) << key;
    }
    RawDb raw(path);
    EXPECT_EQ(raw.single("PRAGMA integrity_check"), "ok");
    // Every acknowledged key has one row, and no others were left behind.
    EXPECT_EQ(raw.single("SELECT count(*) FROM prefs"), std::to_string(acknowledged.size()));
}

// Sets or clears an environment variable for one scope.
class EnvOverride {
public:
    // Keeps the name as a bare pointer, so it must outlive the object; the callers pass literals.
    // A null value clears the variable.
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied, because the text getenv points to may change once the variable is set again.
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvOverride() {
        // No old value means the variable was unset, which is not the same as set but empty, so it
        // is removed again.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PrefsDefaultPath, FollowsTheBaseDirectoryRules) {
    struct Case {
        const char* data_home;
        const char* home;
        const char* expected;
    };
    // A trailing slash must not be doubled, and a relative XDG_DATA_HOME is passed over in favour
    // of HOME. With neither variable set there is no place for a file, so the store is the
    // in-memory one.
    const std::vector<Case> cases = {
        {"/data/user", "/home/user", "/data/user/roadbound/prefs.sqlite3"},
        {"/data/user/", "/home/user", "/data/user/roadbound/prefs.sqlite3"},
        {nullptr, "/home/user", "/home/user/.local/share/roadbound/prefs.sqlite3"},
        {"", "/home/user", "/home/user/.local/share/roadbound/prefs.sqlite3"},
        {"relative/data", "/home/user", "/home/user/.local/share/roadbound/prefs.sqlite3"},
        {nullptr, nullptr, ":memory:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data_home ? c.data_home : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
        // Both variables are set in each round, so the real environment of the test run cannot
        // leak into the result.
        const EnvOverride data_home("XDG_DATA_HOME", c.data_home);
        const EnvOverride home("HOME", c.home);
        EXPECT_EQ(Prefs::default_path(), c.expected);
    }
}

}  // namespace
