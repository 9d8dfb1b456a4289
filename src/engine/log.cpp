/*
 * Sends each line to one replaceable sink, standard error by default.
 */
#include "engine/log.h"

#include <cstdio>

namespace rb {

namespace {

void write_to_stderr(LogLevel level, std::string_view line) {
    const char* prefix = level == LogLevel::error ? "error: " : level == LogLevel::warning ? "warning: " : "";
    // A string_view need not end in a null, so the length is passed.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
}

}  // namespace

Log::Log() : sink_(write_to_stderr) {}

// Calling an empty std::function throws, so an empty sink is swapped for the default.
void Log::set_sink(Sink sink) { sink_ = sink ? std::move(sink) : Sink(write_to_stderr); }

void Log::write(LogLevel level, std::string_view line) const { sink_(level, line); }

}  // namespace rb
