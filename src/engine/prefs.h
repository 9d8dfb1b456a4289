#pragma once
// The game's persistent int32 preferences (cash, unlocked levels, settings) under string keys,
// kept in one SQLite table. Every value is read into a cache when the store opens, so game code
// may read during frames at no SQL or allocation cost; every write is committed to disk before
// set_int returns, so a crash, a kill or a power loss loses no write that returned true.
// Main thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace rb {

class Log;

class Prefs {
public:
    // Opens or creates the store at `path` (":memory:" keeps nothing). Never fails: problems are
    // reported on `log` and the store then works from defaults (in memory if the file can't be
    // used). A file that is not a readable store is moved aside as `<path>.broken-<n>`.
    // `log` must outlive the store: failed writes are reported on it later. `clock` paces the
    // reminders of values not yet stored (tests pass their own).
    using Clock = std::chrono::steady_clock::time_point (*)();
    Prefs(const Log& log, std::string path, Clock clock = &std::chrono::steady_clock::now);
    // Tries once more to store what earlier writes could not; what is still only in memory is
    // reported, since it is lost with this object.
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // `fallback` when the key was never written. No SQL, no allocation.
    int32_t get_int(std::string_view key, int32_t fallback = 0) const;
    bool has(std::string_view key) const;
    // Committed (durable) before it returns true. On failure (disk full, I/O error) the stored
    // state stays as it was and false is returned; get_int still returns the new value, so the
    // game goes on with it, and the next write that succeeds stores it too. The first failure
    // is logged as one error line; while writes go on failing, a failed write at least a
    // minute after the last report logs how many values are only in memory.
    bool set_int(std::string_view key, int32_t value);
    // How many values get_int returns that the file does not hold (a full disk).
    std::size_t unsaved() const { return unsaved_.size(); }
    static constexpr std::chrono::seconds reminder_interval{60};

    const std::string& path() const { return path_; }
    // False when values last only as long as this object: ":memory:", or a file that could not
    // be used (the reason was logged when the store opened).
    bool persistent() const { return db_ != nullptr; }

    // $XDG_DATA_HOME/roadbound/prefs.sqlite3, or ~/.local/share/roadbound/prefs.sqlite3 when
    // unset; ":memory:" when neither names an absolute folder.
    static std::string default_path();

    // Owners of SQLite handles, also for code that opens a store file directly (its tests).
    struct CloseDb {
        void operator()(sqlite3* db) const noexcept;
    };
    struct FinalizeStatement {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };
    using Db = std::unique_ptr<sqlite3, CloseDb>;
    using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

    // Lets the cache be searched with a string_view without building a std::string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    using Cache = std::unordered_map<std::string, int32_t, KeyHash, std::equal_to<>>;

    // Every value get_int can return, in no particular order.
    const Cache& values() const { return cache_; }
    // Grows whenever a store opens and with every set_int of any store: unchanged while the
    // values() of every store are.
    static std::uint64_t writes() { return writes_; }

private:
    void open_file();
    // The SQLite result of one upsert (SQLITE_DONE when committed).
    int write_row(std::string_view key, int32_t value);
    // After a write succeeded: stores the values earlier writes could not.
    void store_unsaved(std::string_view just_written);
    // Writes every unstored value again; keeps the keys that still fail.
    void retry_unsaved();
    // While writes fail: how many values are only in memory, once per reminder interval.
    void remind_unsaved();
    bool move_aside(const std::string& reason);

    const Log& log_;
    std::string path_;
    Cache cache_;
    // Declared before upsert_ so the statement is finalized before the connection closes.
    Db db_;
    Statement upsert_;
    std::vector<std::string> unsaved_;  // keys whose value in the cache is not stored
    bool failing_ = false;              // a failure was reported and not all is stored yet
    Clock clock_;
    std::chrono::steady_clock::time_point reported_{};  // the last report of unstored values
    static inline std::uint64_t writes_ = 0;  // main thread only, as every store
};

}  // namespace rb
