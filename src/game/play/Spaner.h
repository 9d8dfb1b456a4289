#pragma once
// The enemy spawner: every interval of game time, a copy of a random enemy template at a random
// spawn place of the spawn point the player started from, until the level ends, with at most
// max_live of its copies alive at once.

#include <cstdint>
#include <vector>

#include "engine/registry.h"

namespace rb {

class Spaner : public Component {
public:
    static Ref<Spaner> instance;  // published before the spawner's first frame

    float SpanTimer = 2.0f;    // [s of game time] to the next spawn
    float Orignaltime = 0.0f;  // [s of game time] the interval: SpanTimer before the first frame
    std::vector<TemplateRef> Enemies;  // what may be spawned; the last is never drawn
    bool spaner = false;       // spawning is on; set before the first frame, off at a level end

    void start() override;
    void update() override;
    // Switches spawning off for the rest of the scene.
    void OnLevelComplete() { spaner = false; }

    static void describe(Describe<Spaner>& d);
    static void reset_statics() { instance = nullptr; }

    // At most this many of its copies live at once (0: none): a spawn that is due while they do
    // waits (the timer stays run down) until one of them is removed, and then happens at once.
    // Without it a level played on grows by one creature every interval for as long as it
    // lasts, and every frame costs more than the last.
    std::int32_t max_live = 16;

    void check(SceneCheck& report) const;

private:
    // The spawn step recurs every interval: a scene that cannot spawn is reported once.
    bool warned_ = false;
    std::vector<Ref<Entity>> spawned_;  // its copies; removed ones read null
};

}  // namespace rb
