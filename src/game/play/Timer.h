#pragma once
// The level countdown of a play scene. It starts from the stored level's entry of its table and
// runs on game time; running out completes the level (it is never a failure).

#include <cstdint>
#include <vector>

#include "engine/audio/audio_source.h"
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
    // The last seconds, shown big in the middle of the screen: from `countdown_from` whole seconds
    // left the label shows them, swelling at each new second and easing back, and `tick` sounds.
    Ref<Label> countdown;        // optional; hidden outside the last seconds
    Ref<AudioSource> tick;       // optional
    std::int32_t countdown_from = 10;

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
    // The big last seconds, every frame the countdown runs (and once hidden when it stops).
    void show_countdown(bool running);

    std::int32_t shown_ = 0;     // the whole seconds the label shows
    bool has_shown_ = false;     // the label was written by a tick
    std::int32_t counted_ = -1;  // the last second the big countdown showed; -1 none
    float countdown_size_ = 0.0f;  // its Rect's own font size
};

}  // namespace rb
