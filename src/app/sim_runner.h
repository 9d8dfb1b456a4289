#pragma once
// `roadbound sim`: plays a scenario script frame by frame without a window, prints the
// transcript and checks the script's expectations.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/run_listener.h"
#include "engine/log.h"

namespace rb {

class Entity;
class Game;

// What carries out the frames a script asks for: by default the runner steps the game itself;
// the desktop window draws every frame and presses buttons through the screen. The host carries
// out `click`, `hold` and `ads close` its own way, so those steps are not inputs of the run: the
// host tells `run` what its presses did to the game, and runs the frames a press takes through
// it.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // The run has started (the game exists, its store is open); before the first step.
    virtual void attach(Game& game, RunListener& run) = 0;
    // After every frame the script runs (draw it, read the window's events).
    virtual void framed(Game& game) = 0;
    // A `click` step on an entity that has a Button.
    virtual void click(Entity& entity) = 0;
    // A `hold` step on an entity that has a HoldButton.
    virtual void hold(Entity& entity, bool down) = 0;
    // A `steer` step on an entity that has a SteeringWheel: the pointer takes it and drags it
    // round to `degrees`, or (`up`) lets go.
    virtual void steer(Entity& entity, bool up, float degrees) = 0;
    // An `ads close` step: the top ad card's close button is pressed (a video's button by the
    // network's result setting); nothing when no card is up.
    virtual void close_ad() = 0;
    // After the last step, before the summary line.
    virtual void finished(Game& game) = 0;
};

// Chooses a run's inputs as it goes, as a player does from what the screen shows. After the
// script's last step the runner asks it for more steps, and carries them out as a script's,
// until it has none. Only a player's steps are taken: `axis`, `key`, `click`, `hold`,
// `ads close`, and `frames` or `wait` to let time pass; any other fails its line.
class Pilot {
public:
    virtual ~Pilot() = default;
    // Called between frames with the game as it stands; appends the next steps' lines to `lines`
    // (script syntax). False when the run is over.
    virtual bool next(Game& game, std::vector<std::string>& lines) = 0;
};

struct SimOptions {
    std::string script_file;  // shown in messages; read from disk unless script_text is given
    std::string script_text;
    std::string scenes_dir;
    std::string settings_file;
    std::string prefs_path = ":memory:";
    std::uint64_t seed = 1;
    bool quiet = false;  // only failures and the summary
    LogLevel log_level = LogLevel::info;  // diagnostic lines below it stay out of the transcript
    Log::Sink log_copy;  // also hears every diagnostic line the transcript shows (a log file); may be empty
    // The last line's text instead of "N passed, N failed", for runs that are not tests (the
    // demo), given the status run_sim returns. Empty: the test summary.
    std::function<std::string(int status)> summary;
    std::string record_file;  // where the recording of the run goes; empty: nowhere
    // Hears the run after the recorder and gives the frame times (the replay check); not owned.
    RunListener* listener = nullptr;
    ScriptHost* host = nullptr;  // null: headless
    Pilot* pilot = nullptr;      // null: the script's steps are the whole run
    // Whether the game's info lines are printed in the transcript; the window keeps its terminal
    // for warnings and errors. Unprinted, they still count as events for `expect event` and reach
    // `log_copy`.
    bool print_info = true;
};

// 0 when every expectation held, 1 when one failed, 2 when the script, a scene or the settings
// could not be read. The last line printed on `out` is "N passed, N failed" (or the summary the
// options give).
int run_sim(const SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rb
