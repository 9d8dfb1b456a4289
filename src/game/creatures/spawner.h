#pragma once
// The bomb dropper: from its start until its object goes, waits spawnTime, drops one bomb from
// height 200 at a random whole-number point of the bombing rectangle, waits one frame, again.

#include "engine/registry.h"

namespace rb {

class spawner : public Component {
public:
    TemplateRef ObjectToSpawn;  // the bomb
    float spawnTime = 2.0f;     // [s of game time, >= 0] before each bomb

    // Before the first frame: the dropping begins.
    void start() override;

    static void describe(Describe<spawner>& d);

private:
    Sequence drop_loop();
    void drop();
    bool warned_ = false;  // no bomb template: reported once, not at every drop
};

}  // namespace rb
