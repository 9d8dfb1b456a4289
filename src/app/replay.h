#pragma once
// `roadbound replay FILE`: runs a recording again headless and compares the state digests it
// holds, one per second of game time, with the replay's own.

#include <iosfwd>
#include <string>

namespace rb {

struct ReplayOptions {
    std::string file;
    std::string scenes_dir;
    std::string settings_file;
    bool steps = false;  // print the recording's inputs as a scenario script instead of running it
};

// 0 and "replay: identical" when every digest matched; 1 and "replay: diverged at frame F: ..."
// at the first that did not; with `steps`, the script that repeats the recording's inputs
// (its stored values first) and 0; 2 when the file is not a recording, or was made by another
// version or with other scenes or settings (the message says which).
int run_replay(const ReplayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rb
