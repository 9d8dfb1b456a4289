/*
 * Hands each line given to write to the crash report, then to the log file if one opened, then to
 * standard error unless it is info.
 */
#include "app/desktop/window_log.h"

#include <filesystem>
#include <system_error>

#include "app/crash_report.h"

namespace rb {

WindowLog::WindowLog(const std::string& file) {
    if (file.empty()) return;
    std::error_code ec;
    // A bare file name has no parent and fails here; ec keeps that from throwing, and fopen
    // decides.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    file_.reset(std::fopen(file.c_str(), "w"));
    if (file_) path_ = file;
    else std::fprintf(stderr, "warning: the log file %s cannot be written; info lines are dropped\n", file.c_str());
}

void WindowLog::to_file(std::string_view line) {
    if (!file_) return;
    // A string_view need not end in a null, so its length bounds the print.
    std::fprintf(file_.get(), "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(file_.get());
}

void WindowLog::write(LogLevel level, std::string_view line) {
    CrashReport::keep_log_line(level, line);
    const char* prefix = level == LogLevel::error ? "error: " : level == LogLevel::warning ? "warning: " : "";
    if (file_) {
        std::fprintf(file_.get(), "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
        // Flushed per line, so a crash does not lose buffered ones.
        std::fflush(file_.get());
    }
    if (level != LogLevel::info) std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
}

}  // namespace rb
