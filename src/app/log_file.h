#pragma once
// A log a player can attach to a report: every diagnostic line of a run with its time, one file
// per run in $XDG_STATE_HOME/roadbound/logs/ (~/.local/state/roadbound/logs/ when unset), the
// last few runs kept. Lines are written as they come, so a crash loses none.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/log.h"

namespace rb {

class LogFile {
public:
    static constexpr int kept_runs = 5;

    // Empty when neither XDG_STATE_HOME nor HOME is an absolute path.
    static std::string default_folder();
    // A new file for this run in `folder` (created when missing), named after the time it was
    // opened, so the names sort by age; the oldest runs beyond `kept_runs` are removed. Null,
    // with the reason in `error`, when it cannot be written.
    static std::unique_ptr<LogFile> open(const std::string& folder, std::string& error);
    // "error", "warning" or "info"; none for any other word.
    static std::optional<LogLevel> parse_level(std::string_view word);

    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& path() const { return path_; }
    // One line: "2027-01-04 10:15:02.123 UTC warning: TEXT". Long lines are cut at 4 KiB; a line
    // break inside the text is written as a space, so every entry keeps to one line.
    void write(LogLevel level, std::string_view line) const;

private:
    LogFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

}  // namespace rb
