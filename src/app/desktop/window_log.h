#pragma once
// Where the game's diagnostic lines go while the window is open. The terminal the player started
// the game from gets warnings and errors alone (standard error); every line, info included,
// goes to a log file written afresh each session, and to the crash report's last lines.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "engine/log.h"

namespace rb {

class WindowLog {
public:
    // Opens `file` for writing (its folder made if needed); an empty path, or a file that cannot
    // be written, keeps no file, with one warning on standard error for the latter.
    explicit WindowLog(const std::string& file);

    void write(LogLevel level, std::string_view line);
    // A line that already reached the crash report (a scripted run's): the file only.
    void to_file(std::string_view line);

    const std::string& file() const { return path_; }

private:
    struct Close {
        void operator()(std::FILE* f) const noexcept { std::fclose(f); }
    };
    std::string path_;
    std::unique_ptr<std::FILE, Close> file_;
};

}  // namespace rb
