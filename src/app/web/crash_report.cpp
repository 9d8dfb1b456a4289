// Crash reports in the browser (and under node): no signals, no backtrace of our own and no
// folder a player could open. What ended the game, its version and the last log lines go to
// standard error, which is the browser's console; the console itself shows the stack of a
// WebAssembly trap, and web/index.html shows the player a card when the module stops.
#include "app/crash_report.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace rb {

namespace {

struct Kept {
    std::string version;
    std::string log_file;
    std::vector<std::string> lines = std::vector<std::string>(CrashReport::kept_log_lines);
    std::size_t next_line = 0;
    std::size_t line_count = 0;
};

Kept& kept() {
    static Kept k;
    return k;
}

void on_terminate() {
    const char* reason = "std::terminate";
    std::string what;
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = std::string("uncaught exception: ") + e.what();
            reason = what.c_str();
        } catch (...) {
            reason = "uncaught exception";
        }
    }
    Kept& k = kept();
    std::fprintf(stderr, "roadbound: crashed (%s); roadbound %s%s%s; the last log lines:\n", reason, k.version.c_str(),
                 k.log_file.empty() ? "" : "; log in ", k.log_file.c_str());
    const std::size_t first = (k.next_line + CrashReport::kept_log_lines - k.line_count) % CrashReport::kept_log_lines;
    for (std::size_t i = 0; i < k.line_count; ++i)
        std::fprintf(stderr, "  %s\n", k.lines[(first + i) % CrashReport::kept_log_lines].c_str());
    std::abort();
}

}  // namespace

void CrashReport::install(const char* version) {
    kept().version = version;
    std::set_terminate(on_terminate);
}

// The recording stays in the page's memory: there is no folder to write it to.
void CrashReport::set_recorder(const Recorder*) {}

void CrashReport::keep_log_line(LogLevel level, std::string_view line) {
    Kept& k = kept();
    std::string& slot = k.lines[k.next_line];
    slot = level == LogLevel::error ? "error: " : level == LogLevel::warning ? "warning: " : "";
    slot.append(line.substr(0, 1000));
    k.next_line = (k.next_line + 1) % kept_log_lines;
    if (k.line_count < kept_log_lines) ++k.line_count;
}

void CrashReport::set_log_file(const std::string& path) { kept().log_file = path; }

std::string CrashReport::folder() { return {}; }

void CrashDrill::crash() const {
    if (kind_ == "terminate") throw std::runtime_error("crash drill");
    if (kind_ == "abort") std::abort();
    // The signals' faults (and a fault in the report, which has no handler here) are one
    // WebAssembly trap.
    __builtin_trap();
}

}  // namespace rb
