/*
 * Creates one log file per run and appends time-stamped lines to it. open makes the folder,
 * creates the file, prunes older logs and hands the descriptor to the LogFile, which closes it
 * when destroyed. Failures while opening come back as text, but a failed write silently drops the
 * rest of its line. Lines go straight to the system call, with no buffer kept between them.
 */
#include "app/log_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace rb {

namespace fs = std::filesystem;

namespace {

// open builds names from these two and is_run_log recognises them by the same two, so pruning
// follows any change made here.
constexpr std::string_view prefix = "roadbound-";
constexpr std::string_view suffix = ".log";

bool is_run_log(const std::string& name) {
    // The length test comes first so the suffix offset cannot wrap below zero; a name needs at
    // least 15 characters, so "roadbound-.log" is refused.
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Removes the oldest run logs of `folder` until `keep` are left (names sort by age).
void prune(const fs::path& folder, std::size_t keep) {
    // A folder that cannot be opened gives an empty range instead of an exception, and nothing is
    // removed.
    std::error_code ec;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        if (is_run_log(entry.path().filename().string()) && entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    if (names.size() <= keep) return;
    std::sort(names.begin(), names.end());
    // Adding keep to i avoids an unsigned subtraction. With 7 names and keep at 5, i takes 0 and
    // 1.
    for (std::size_t i = 0; i + keep < names.size(); ++i) fs::remove(folder / names[i], ec);
}

}  // namespace

std::string LogFile::default_folder() {
    // The base-directory rules say a relative XDG_STATE_HOME is invalid and must be ignored.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return (fs::path(state) / "roadbound" / "logs").string();
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return (fs::path(home) / ".local" / "state" / "roadbound" / "logs").string();
    // open turns this empty folder into its error text.
    return {};
}

std::unique_ptr<LogFile> LogFile::open(const std::string& folder, std::string& error) {
    if (folder.empty()) {
        error = "neither XDG_STATE_HOME nor HOME is set";
        return nullptr;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    // ec is tested, not the return value, which is also false when the folder already exists.
    if (ec) {
        error = folder + ": " + ec.message();
        return nullptr;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    // UTC keeps names in order across daylight-saving changes.
    gmtime_r(&now.tv_sec, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    // The process id keeps two runs started in the same second apart.
    const std::string path = (fs::path(folder) / (std::string(prefix) + stamp + "-" + std::to_string(getpid()) + std::string(suffix))).string();
    // O_EXCL fails on an existing name rather than appending to another run's log; mode 0600 lets
    // only the owner read it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    // Runs after the file exists, so the new log counts among those kept and a failed open removes
    // nothing.
    prune(folder, kept_runs);
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<LogFile>(new LogFile(fd, path));
}

std::optional<LogLevel> LogFile::parse_level(std::string_view word) {
    if (word == "error") return LogLevel::error;
    if (word == "warning") return LogLevel::warning;
    if (word == "info") return LogLevel::info;
    return std::nullopt;
}

LogFile::~LogFile() { ::close(fd_); }

void LogFile::write(LogLevel level, std::string_view line) const {
    // A fixed buffer: lines may come from per-frame code, which allocates nothing.
    char text[4096 + 64];
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    const char* name = level == LogLevel::error ? "error: " : level == LogLevel::warning ? "warning: " : "";
    size += static_cast<std::size_t>(std::snprintf(text + size, sizeof text - size, ".%03ld UTC %s", now.tv_nsec / 1000000, name));
    // One byte stays free for the newline. A warning's stamp and label take 37 characters, leaving
    // 4160 - 37 - 1 = 4122 for the text.
    const std::size_t room = sizeof text - size - 1;
    const std::size_t n = std::min(line.size(), room);
    for (std::size_t i = 0; i < n; ++i) text[size + i] = line[i] == '\n' || line[i] == '\r' ? ' ' : line[i];
    size += n;
    text[size++] = '\n';
    // One write per line: O_APPEND keeps lines whole even when the file is shared.
    const char* at = text;
    while (size > 0) {
        // A write may take only part of the line, so the loop sends the remainder; an interrupted
        // call is retried, any other failure ends it.
        const ssize_t written = ::write(fd_, at, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        at += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace rb
