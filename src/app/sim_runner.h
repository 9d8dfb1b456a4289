#pragma once
// `roadbound sim`: plays a scenario script frame by frame without a window, prints the
// transcript and checks the script's expectations.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "app/run_listener.h"

namespace rb {

struct SimOptions {
    std::string script_file;  // shown in messages; read from disk unless script_text is given
    std::string script_text;
    std::string scenes_dir;
    std::string settings_file;
    std::string prefs_path = ":memory:";
    std::uint64_t seed = 1;
    bool quiet = false;  // only failures and the summary
    std::string record_file;  // where the recording of the run goes; empty: nowhere
    // Hears the run after the recorder and gives the frame times (the replay check); not owned.
    RunListener* listener = nullptr;
};

// 0 when every expectation held, 1 when one failed, 2 when the script, a scene or the settings
// could not be read. The last line printed on `out` is "N passed, N failed".
int run_sim(const SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rb
