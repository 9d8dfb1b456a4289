#pragma once
// `roadbound play`: what the command line hands the desktop front end. The front end is its
// own build target, so the headless commands link no window, GL or sound library.

#include <cstdint>
#include <string>

#include "engine/log.h"

namespace rb {

struct PlayOptions {
    std::string scenes_dir;
    std::string settings_file;
    std::string prefs_path;  // the player's store by default
    std::uint64_t seed = 1;
    bool fullscreen = false;
    bool vsync = true;
    int width = 1280;
    int height = 720;
    bool window_given = false;  // --fullscreen, --no-vsync or --size: the stored window settings wait
    std::uint64_t frames = 0;  // stop after this many frames (each 1/60 s of game time); 0: until closed
    std::string screenshot;  // PNG of the last frame drawn
    std::string script;  // a scenario script driving the window
    std::string record_file;  // where the recording of the session goes; empty: nowhere
    bool quiet = false;
    bool stats = false;  // print the time to the first frame and the frame rate
    LogLevel log_level = LogLevel::info;  // diagnostic lines below it are not shown
    Log::Sink log_copy;  // also hears every diagnostic line shown (the log file); may be empty
};

// run_play's status when no window can be opened here: the caller runs the headless demo.
constexpr int play_no_display = -1;

using PlayFunction = int (*)(const PlayOptions& options);

// The window's bindings, for --help and the README (the desktop's InputMapper carries them out).
inline constexpr const char* play_bindings = R"(Keys and buttons in the window (the default bindings; Settings rebinds them):
  Arrows / W A S D      steer ("Horizontal") and drive ("Vertical"); in menus the
                        arrows move the focus and Enter presses the focused button
  Space                 "Jump"
  E / Q, Page Up / Down raise / lower a fork lift's forks ("Lift")
  Escape                back: pauses a level and resumes it, leaves an end panel or a
                        menu screen; opens the exit panel on the main menu
  P                     pause (pauses a level and resumes it)
  Mouse                 "Mouse X" / "Mouse Y"; left button fire, right button zoom
  R / C                 reload / crouch
  1 / 2 / 3, wheel      take the knife, the shotgun, the rifle; the wheel (down: next,
                        up: previous) switches weapons, as the pad's shoulders do
  Mouse or touch        press on-screen buttons; hold the on-screen driving controls
  Game controller       left stick steers and drives, right trigger throttle, left
                        trigger brake, A "Jump", B or Back: back, Start: pause, the
                        shoulders: next / previous weapon, D-pad up / down: "Lift"
                        (plug in or out at any time); in menus the D-pad and the
                        stick move the focus and A presses. Pads SDL does not know
                        work with a gamecontrollerdb.txt in ~/.config/roadbound/ or
                        beside the data
)";

}  // namespace rb
