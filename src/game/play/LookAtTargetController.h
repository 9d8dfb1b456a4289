#pragma once
// The target pointer: turns its entity toward the shared target (the checkpoint to reach), at
// once or gradually.

#include "engine/registry.h"

namespace rb {

class MiniMap;

class LookAtTargetController : public Component {
public:
    static Ref<LookAtTargetController> instance;  // published when the pointer wakes
    // The shared target: written by routes when they start or advance, and by the pointer's start.
    static Ref<Entity> Target;

    Ref<Entity> target;    // the pointer's own initial target
    bool smooth = true;    // turn gradually instead of facing the target at once
    float damping = 6.0f;  // [1/s] share of the remaining angle closed per second of game time
    Ref<MiniMap> map;      // a small map that marks the shared target too; optional

    void wake() override { instance = this; }
    void start() override { Target = target; }
    // After every other frame step, so the pointer sees where the target and it itself ended up;
    // the map is given the target of this frame.
    void late_update() override;

    static void describe(Describe<LookAtTargetController>& d);
    static void reset_statics() {
        instance = nullptr;
        Target = nullptr;
    }
};

}  // namespace rb
