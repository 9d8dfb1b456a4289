#include "engine/prefs.h"

#include "engine/log.h"

#include <fcntl.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

namespace rb {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view memory_path = ":memory:";

constexpr const char* create_table_sql =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
constexpr const char* upsert_sql =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* select_all_sql = "SELECT key, value FROM prefs";

// Files SQLite keeps beside a database. They belong to it: a broken store moves with them, or a
// stale journal would be replayed into the fresh store that takes its place.
constexpr std::array<std::string_view, 3> companion_suffixes = {"-wal", "-shm", "-journal"};

// A second copy of the game may hold the write lock for the length of one commit.
constexpr int busy_timeout_ms = 250;

// Ends every report after which the store runs without its file.
constexpr const char* kept_in_memory = "; preferences are kept only until the game quits";

// Guards the search for a free `.broken-<n>` name against a folder that refuses every name.
constexpr int max_broken_names = 10000;

// Reports stay one line: control characters are written as \xNN escapes. Quoted text (keys
// and paths) also escapes quotes and backslashes, so every key reads back unambiguously.
std::string one_line(std::string_view text, bool quoted) {
    std::string out = quoted ? "\"" : "";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (quoted && (c == '"' || c == '\\')) {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            std::array<char, 5> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02x", static_cast<unsigned>(byte));
            out += escaped.data();
        } else {
            out += c;
        }
    }
    if (quoted) {
        out += '"';
    }
    return out;
}

std::string for_log(std::string_view text) { return one_line(text, true); }

std::string count_of_values(std::size_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); }

// The first few keys of a list, for a report of one line.
std::string first_keys(const std::vector<std::string>& keys) {
    constexpr std::size_t shown = 5;
    std::string out;
    for (std::size_t i = 0; i < keys.size() && i < shown; ++i) {
        out += (i ? ", " : "") + for_log(keys[i]);
    }
    if (keys.size() > shown) {
        out += " and " + std::to_string(keys.size() - shown) + " more";
    }
    return out;
}

bool name_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::string errno_message(int error) { return std::error_code(error, std::generic_category()).message(); }

// Never replaces `to`: an older broken store of that name must survive.
int rename_no_replace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL) {
        return -1;
    }
#endif
    // This file system cannot refuse atomically (nor can any on the web, where no call would
    // ask it to); the caller has just seen that `to` is free, and one page is its only writer.
    return std::rename(from.c_str(), to.c_str());
}

enum class Verdict { usable, broken, unusable };

// Broken means the file itself is bad and may be moved aside; anything else (permissions, a
// locked file, an I/O error) says nothing about its content, so it is left where it is.
Verdict verdict_for(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? Verdict::broken : Verdict::unusable;
}

// quick_check reports a page it could not read as a finding, with the reason's code: a read
// that failed (an I/O error) says nothing about the file, which must then stay where it is.
// The code of the first such failed read, or SQLITE_OK.
int failed_read(std::string_view findings) {
    constexpr std::string_view code_text = "error code=";
    for (std::size_t at = findings.find(code_text); at != std::string_view::npos;
         at = findings.find(code_text, at + 1)) {
        const std::string_view digits = findings.substr(at + code_text.size());
        int code = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
        if (ec == std::errc() && code != SQLITE_OK && verdict_for(code) != Verdict::broken) {
            return code;
        }
    }
    return SQLITE_OK;
}

struct Opened {
    Verdict verdict = Verdict::unusable;
    std::string reason;
    Prefs::Db db;
    Prefs::Statement upsert;
    Prefs::Cache cache;
};

Prefs::Statement prepare(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    return Prefs::Statement(raw);
}

// The first column of the first row of `sql`, as text.
int first_text(sqlite3* db, const char* sql, std::string& out) {
    int rc = SQLITE_OK;
    const Prefs::Statement statement = prepare(db, sql, rc);
    if (rc != SQLITE_OK) {
        return rc;
    }
    rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        out.assign(text != nullptr ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0)));
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Reads every row into the cache. Rows a tampered file may hold (no key, a value that is not a
// 32-bit integer) are skipped with a warning: the game then reads that key's fallback.
int load_rows(sqlite3* db, const std::string& path, const Log& log, Prefs::Cache& cache) {
    int rc = SQLITE_OK;
    const Prefs::Statement select = prepare(db, select_all_sql, rc);
    if (rc != SQLITE_OK) {
        return rc;
    }
    sqlite3_stmt* row = select.get();
    while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
        if (sqlite3_column_type(row, 0) == SQLITE_NULL) {
            log.warning("prefs: ignoring a value without a key in " + for_log(path));
            continue;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        std::string key(text != nullptr ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
        const sqlite3_int64 value = sqlite3_column_int64(row, 1);
        if (sqlite3_column_type(row, 1) != SQLITE_INTEGER || value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max()) {
            log.warning("prefs: ignoring the stored value of " + for_log(key) + " in " + for_log(path) +
                        ": not a 32-bit integer");
            continue;
        }
        cache.insert_or_assign(std::move(key), static_cast<int32_t>(value));
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Opens the file and checks it before anything is written to it, so a broken file is moved
// aside exactly as it was found. The only write before the checks end is adding our table to a
// sound database that lacks it.
Opened open_store(const std::string& path, const Log& log) {
    Opened opened;
    std::error_code ec;
    if (fs::is_regular_file(fs::status(path, ec)) && fs::file_size(path, ec) == 0 && !ec) {
        // SQLite would take an empty file for a new database; here it is what a crash while
        // the store was being created leaves, or a file emptied by something else.
        opened.verdict = Verdict::broken;
        opened.reason = "the file is empty";
        return opened;
    }
    const bool had_wal = name_exists(path + "-wal");

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    opened.db.reset(raw);
    sqlite3* db = raw;
    auto fail = [&](Verdict verdict, std::string reason) {
        if (verdict == Verdict::broken && had_wal) {
            // Closing would copy that journal into the broken file; it must move aside untouched.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
        }
        opened.upsert.reset();
        opened.db.reset();
        opened.cache.clear();
        opened.verdict = verdict;
        opened.reason = std::move(reason);
        return std::move(opened);
    };
    auto fail_sqlite = [&](int code) { return fail(verdict_for(code), one_line(sqlite3_errmsg(db), false)); };
    if (rc != SQLITE_OK) {
        return fail_sqlite(rc);
    }
    sqlite3_busy_timeout(db, busy_timeout_ms);
    if ((rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr)) != SQLITE_OK) {
        return fail_sqlite(rc);
    }

    std::string check;
    if ((rc = first_text(db, "PRAGMA quick_check", check)) != SQLITE_OK) {
        return fail_sqlite(rc);
    }
    if (check != "ok") {
        if (const int code = failed_read(check); code != SQLITE_OK) {
            return fail(Verdict::unusable, "a page could not be read: " + std::string(sqlite3_errstr(code)));
        }
        return fail(Verdict::broken, "quick_check: " + one_line(check, false));
    }
    if ((rc = sqlite3_exec(db, create_table_sql, nullptr, nullptr, nullptr)) != SQLITE_OK) {
        return fail_sqlite(rc);
    }
    opened.upsert = prepare(db, upsert_sql, rc);
    if (rc != SQLITE_OK) {
        // A sound database whose prefs table has another layout: not a store we can read.
        const Verdict verdict = (rc & 0xff) == SQLITE_ERROR ? Verdict::broken : verdict_for(rc);
        return fail(verdict, "unexpected table layout: " + one_line(sqlite3_errmsg(db), false));
    }
    if ((rc = load_rows(db, path, log, opened.cache)) != SQLITE_OK) {
        return fail_sqlite(rc);
    }

    std::string mode;
    if ((rc = first_text(db, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK) {
        return fail_sqlite(rc);
    }
    if (mode != "wal") {
        // Writes are still durable with a rollback journal, only slower.
        log.warning("prefs: " + for_log(path) + " keeps a " + mode + " journal: this file system has no WAL support");
    }
    opened.verdict = Verdict::usable;
    return opened;
}

}  // namespace

void Prefs::CloseDb::operator()(sqlite3* db) const noexcept { sqlite3_close(db); }

void Prefs::FinalizeStatement::operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }

Prefs::Prefs(const Log& log, std::string path, Clock clock) : log_(log), path_(std::move(path)), clock_(clock) {
    ++writes_;
    if (path_ != memory_path) {
        open_file();
    }
}

Prefs::~Prefs() {
    if (unsaved_.empty()) {
        return;
    }
    retry_unsaved();
    if (unsaved_.empty()) {
        log_.info("prefs: " + for_log(path_) + " took the values it was missing as the game closes");
        return;
    }
    log_.error("prefs: " + count_of_values(unsaved_.size()) + " never reached " + for_log(path_) +
               " and are lost as the game closes (" + first_keys(unsaved_) + ")");
}

void Prefs::open_file() {
    const fs::path file(path_);
    if (file.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            log_.error("prefs: cannot create the folder of " + for_log(path_) + " (" + ec.message() + ")" +
                       kept_in_memory);
            return;
        }
    }
    Opened opened = open_store(path_, log_);
    if (opened.verdict == Verdict::broken) {
        if (!move_aside(opened.reason)) {
            return;
        }
        opened = open_store(path_, log_);
    }
    if (opened.verdict != Verdict::usable) {
        log_.error("prefs: cannot use " + for_log(path_) + " (" + opened.reason + ")" + kept_in_memory);
        return;
    }
    cache_ = std::move(opened.cache);
    db_ = std::move(opened.db);
    upsert_ = std::move(opened.upsert);
}

bool Prefs::move_aside(const std::string& reason) {
    const std::string problem = "prefs: " + for_log(path_) + " is not a readable preference store (" + reason + ")";
    for (int n = 1; n <= max_broken_names; ++n) {
        const std::string target = path_ + ".broken-" + std::to_string(n);
        bool taken = name_exists(target);
        for (const std::string_view suffix : companion_suffixes) {
            taken = taken || name_exists(target + std::string(suffix));
        }
        if (taken) {
            continue;
        }
        if (rename_no_replace(path_, target) != 0) {
            const int error = errno;
            if (error == EEXIST) {
                continue;
            }
            log_.error(problem + " and cannot be moved to " + for_log(target) + " (" + errno_message(error) + ")" +
                       kept_in_memory);
            return false;
        }
        for (const std::string_view suffix : companion_suffixes) {
            const std::string from = path_ + std::string(suffix);
            if (name_exists(from) && rename_no_replace(from, target + std::string(suffix)) != 0) {
                const int error = errno;
                log_.error(problem + "; moved it to " + for_log(target) + " but cannot move " + for_log(from) + " (" +
                           errno_message(error) + ")" + kept_in_memory);
                return false;
            }
        }
        log_.error(problem + "; moved it to " + for_log(target) + " and starting from defaults");
        return true;
    }
    log_.error(problem + " and no free name to move it to" + kept_in_memory);
    return false;
}

int32_t Prefs::get_int(std::string_view key, int32_t fallback) const {
    const auto found = cache_.find(key);
    return found != cache_.end() ? found->second : fallback;
}

bool Prefs::has(std::string_view key) const { return cache_.find(key) != cache_.end(); }

int Prefs::write_row(std::string_view key, int32_t value) {
    sqlite3_stmt* statement = upsert_.get();
    // An empty view may have no data pointer, which SQLite would store as NULL, not "".
    const char* text = key.data() != nullptr ? key.data() : "";
    // SQLITE_STATIC: the key outlives this call, and the statement is reset before returning.
    int rc = sqlite3_bind_text64(statement, 1, text, key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK) {
        rc = sqlite3_bind_int(statement, 2, value);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc != SQLITE_DONE && sqlite3_get_autocommit(db_.get()) == 0) {
        // Some failures leave the write transaction open; the store must not stay locked.
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return rc;
}

bool Prefs::set_int(std::string_view key, int32_t value) {
    bool stored = true;
    if (upsert_) {
        const int rc = write_row(key, value);
        stored = rc == SQLITE_DONE;
        if (!stored) {
            const bool known = std::find(unsaved_.begin(), unsaved_.end(), key) != unsaved_.end();
            if (!known) {
                unsaved_.emplace_back(key);
            }
            // A full disk fails every write after the first: one report until writes succeed,
            // and a reminder a minute later at the earliest.
            if (failing_) {
                remind_unsaved();
            } else {
                failing_ = true;
                reported_ = clock_();
                log_.error("prefs: cannot store " + for_log(key) + " = " + std::to_string(value) + " in " +
                           for_log(path_) + " (" + one_line(sqlite3_errstr(rc), false) +
                           "); the game goes on with the value in memory, and stores it with the next write "
                           "that succeeds");
            }
        } else if (!unsaved_.empty()) {
            store_unsaved(key);
        }
    }
    ++writes_;
    const auto found = cache_.find(key);
    if (found != cache_.end()) {
        found->second = value;
    } else {
        cache_.emplace(std::string(key), value);
    }
    return stored;
}

void Prefs::store_unsaved(std::string_view just_written) {
    std::erase(unsaved_, just_written);
    retry_unsaved();
    if (unsaved_.empty()) {
        failing_ = false;
        log_.info("prefs: " + for_log(path_) + " takes writes again; every value is stored");
    }
}

void Prefs::retry_unsaved() {
    // Each key is moved at most once and never onto itself, so every key that stays is whole.
    std::erase_if(unsaved_, [this](const std::string& key) { return write_row(key, get_int(key)) == SQLITE_DONE; });
}

void Prefs::remind_unsaved() {
    const auto now = clock_();
    if (now - reported_ < reminder_interval) {
        return;
    }
    reported_ = now;
    log_.error("prefs: " + for_log(path_) + " still takes no writes: " + count_of_values(unsaved_.size()) +
               " only in memory, lost if the game closes before a write succeeds (" + first_keys(unsaved_) + ")");
}

std::string Prefs::default_path() {
    // The base-directory rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (data_home != nullptr && data_home[0] == '/') {
        base = data_home;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            return std::string(memory_path);
        }
        base = fs::path(home) / ".local" / "share";
    }
    return (base / "roadbound" / "prefs.sqlite3").string();
}

}  // namespace rb
