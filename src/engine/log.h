#pragma once
// Diagnostic lines of the game and the engine. The headless runner turns them into transcript
// lines; the desktop front end prints them to standard error.

#include <functional>
#include <string_view>

namespace rb {

enum class LogLevel { info, warning, error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    Log();
    // Replaces where lines go; an empty sink restores standard error.
    void set_sink(Sink sink);

    void info(std::string_view line) const { write(LogLevel::info, line); }
    void warning(std::string_view line) const { write(LogLevel::warning, line); }
    void error(std::string_view line) const { write(LogLevel::error, line); }
    void write(LogLevel level, std::string_view line) const;

private:
    Sink sink_;
};

}  // namespace rb
