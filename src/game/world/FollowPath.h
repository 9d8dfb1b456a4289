#pragma once
// A path mover: glides toward the current point of a point list by a fixed 0.54 units per frame
// (not scaled by frame time), keeping its own height, while it faces the scene's "TargetObject".
// A "pathCam" marker touching it moves it on to the next point, round and round the list.

#include <cstdint>

#include "engine/registry.h"

namespace rb {

class Collider;
class CreateAndDrawPath;

class FollowPath : public Component {
public:
    Ref<CreateAndDrawPath> getpath;  // the point list; its own list is followed, not a copy
    std::int32_t pathpoint = 0;      // the point being approached
    Ref<Entity> target;              // faced every frame: the object tagged "TargetObject"
    bool isleft = false;             // markers are ignored while set

    // Before the first frame: finds the target and starts at point 0.
    void start() override;
    // Every frame: one step toward the point, then a turn to face the target.
    void update() override;
    // When a collider enters the mover's trigger volume: a "pathCam" marker advances the point.
    void trigger_enter(Collider& other) override;

    // Next point; after the last, point 0.
    void AddpathPoints();

    static void describe(Describe<FollowPath>& d);

private:
    static constexpr float step_per_frame = 0.54f;  // [m per frame]
    bool warned_ = false;  // a point index outside the list is reported once
};

}  // namespace rb
