#pragma once
// Hears a run of the game as it goes: the headless runner and the desktop front end call it,
// the recorder and the replay check listen. Inputs are written as scenario steps ("axis Steer
// 0.5", "key back down", "click HUD/Main/Pause"), so any recorded run replays headless.

#include <string>
#include <vector>

namespace rb {

class Game;

class RunListener {
public:
    virtual ~RunListener() = default;
    // The game exists, its store is open, and no input has reached it yet.
    virtual void started(Game& game) = 0;
    // An input (a step that acts on the game), just before it is carried out.
    virtual void acted(const std::vector<std::string>& words) = 0;
    // The real time the next frame runs with: `planned` unless the listener replays other times.
    virtual float frame_time(float planned) { return planned; }
    // After each frame, with the real time it ran.
    virtual void framed(float real_dt) = 0;
    // Asked before every step and frame: true ends the run there (a replay that diverged has
    // nothing more to compare), as if the script ended.
    virtual bool stopped() const { return false; }
    // The run is over (the last step ran, the game quit, or the listener stopped it).
    virtual void finished() = 0;
};

}  // namespace rb
