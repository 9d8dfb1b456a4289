#pragma once
// A player on foot: walks over the ground with the axes "Vertical" (forward) and "Horizontal"
// (sideways) in its own facing, turns with "Mouse X", and stands on the first solid collider
// below it. It stands in for the first-person player where a scene has no weapons to carry.

#include "engine/registry.h"

namespace rb {

class FootWalker : public Component {
public:
    float walk_speed = 4.0f;   // [m/s]
    float turn_speed = 90.0f;  // [degrees per unit of "Mouse X" per second]

    // Every frame: the step, the turn, then the feet back on the ground.
    void update() override;

    static void describe(Describe<FootWalker>& d);

private:
    static constexpr float step_height = 0.5f;  // [m] how far above its feet it looks for ground
};

}  // namespace rb
