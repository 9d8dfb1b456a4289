#pragma once
// `roadbound playtest`: plays every level kind from the first start of the game to a win and,
// separately, to a loss, with a player's inputs only (clicks, holds, axes and keys), then leaves
// through the outcome panel to the main menu. Each run is recorded and replayed at once, so
// anyone can see (`roadbound replay --steps FILE`) that it used nothing but a player's inputs.

#include <iosfwd>
#include <string>

namespace rb {

struct PlaytestOptions {
    std::string scenes_dir;
    std::string settings_file;
    std::string out_dir;  // where the recordings go; empty: a fresh folder under the temp folder
    std::string kind;     // one kind by name; empty: every kind
};

// One line per run ("playtest: KIND win: won in S s of game time, N inputs, ...") and last
// "N passed, N failed". 0 when every run reached its outcome, left to the menu and replayed
// identically; 1 when one did not; 2 for an unknown kind or a folder that cannot be written.
int run_playtest(const PlaytestOptions& options, std::ostream& out, std::ostream& err);

// The kinds' names, for the help text and `--kind`.
std::string playtest_kind_names();

}  // namespace rb
