#pragma once
// The level countdown of a play scene. It starts from the stored level's entry of its table and
// runs on game time; running out completes the level (it is never a failure).

#include <cstdint>
#include <vector>

#include "engine/registry.h"
#include "engine/ui/label.h"

namespace rb {

class Timer : public Component {
public:
    static Ref<Timer> instance;  // published when the component wakes

    // [s of game time] left. The countdown start replaces it from arrLoop; when the stored level
    // has no entry there, the countdown runs from this value (level 1's time unless the scene
    // sets another).
    float timer = 60.0f;
    Ref<Label> timertext;  // shows "TIME:" and the whole seconds left
    // [s] start times by level number: entry n - 1 belongs to level n.
    std::vector<std::int32_t> arrLoop{60, 70, 80, 90, 100, 105, 110, 115, 120, 125};
    // The countdown is stopped: expired, frozen by a parking hold, or the level was finished at
    // a final point. Nothing counts down while it is set.
    bool isover = false;

    void wake() override { instance = this; }
    // Before the first frame: hides the countdown when the stored switch is off, else takes the
    // start time of the stored level.
    void start() override;
    // Every frame while not over: counts down, shows the time, turns red under 10 s and completes
    // the level at 0.
    void update() override;

    static void describe(Describe<Timer>& d);
    static void reset_statics() { instance = nullptr; }

private:
    // Writes "TIME:" and `seconds` into the label without allocating once its text has room.
    void show(std::int32_t seconds);

    std::int32_t shown_ = 0;     // the whole seconds the label shows
    bool has_shown_ = false;     // the label was written by a tick
};

}  // namespace rb
