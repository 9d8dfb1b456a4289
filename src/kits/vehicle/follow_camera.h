#pragma once
// Keeps its entity (a camera's) behind and above `target`, looking at it. Runs in late_update,
// after the frame's physics steps have moved the target; the first frame places it at once.

#include "engine/registry.h"

namespace rb {

class Entity;

class FollowCamera : public Component {
public:
    Ref<Entity> target;
    float distance = 6.0f;  // [m] behind the target, along its level forward
    float height = 2.5f;    // [m] above it
    float damping = 5.0f;   // [1/s] how fast it catches up; 0 follows at once

    void late_update() override;

    static void describe(Describe<FollowCamera>& d);

private:
    bool placed_ = false;
};

}  // namespace rb
