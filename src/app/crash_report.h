#pragma once
// On a fatal signal (SIGSEGV, SIGABRT, SIGFPE, SIGBUS) or std::terminate the process writes a
// report folder under $XDG_STATE_HOME/roadbound/crashes/ (~/.local/state/... when unset): the
// backtrace with function names, the version and build id, the last 200 log lines and the
// input recording of the run. Its path goes to standard error first, then the files are
// written, the backtrace last, and a second line names any file that could not be written;
// then the signal is raised again with its default action, so the exit status still shows it.
// The handler only makes async-signal-safe calls: everything it needs is prepared before. The
// other fatal signals wait while it runs, and it is uninstalled before its data is destroyed
// at exit.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_listener.h"
#include "engine/log.h"

namespace rb {

class Recorder;

class CrashReport {
public:
    static constexpr std::size_t kept_log_lines = 200;

    // Once per process, before the game starts.
    static void install(const char* version);
    // The recorder whose recording a report holds; null: none. Not owned.
    static void set_recorder(const Recorder* recorder);
    // Keeps a copy of the line for a report (the last 200; long lines are cut).
    static void keep_log_line(LogLevel level, std::string_view line);

    // The run's log file, which the crash message points at; empty: none.
    static void set_log_file(const std::string& path);

    // The folder reports go in, as install() found it; empty when there is none.
    static std::string folder();
};

// Crashes the process on purpose after a number of frames, to show a report is written. Armed
// only by an environment variable whose name no player sets by accident:
//   ROADBOUND_CRASH_DRILL_5B1F0E73=KIND:FRAMES   KIND one of segv abort fpe bus terminate
// segv-in-report (a SIGSEGV, then a second fault while the report is written, where a damaged
// stack would make the backtrace fault).
class CrashDrill : public RunListener {
public:
    static constexpr const char* variable = "ROADBOUND_CRASH_DRILL_5B1F0E73";

    // The drill the environment asks for, or none (also when its text is not understood).
    static std::unique_ptr<CrashDrill> from_environment();

    void started(Game&) override {}
    void acted(const std::vector<std::string>&) override {}
    void framed(float) override;
    void finished() override;

private:
    CrashDrill(std::string kind, std::uint64_t frames) : kind_(std::move(kind)), frames_(frames) {}
    [[noreturn]] void crash() const;

    std::string kind_;
    std::uint64_t frames_;
    std::uint64_t frame_ = 0;
};

}  // namespace rb
