/*
 * Adds a small turn about local z each frame, scaled by the frame time: at 100 degrees/s, a 0.02 s
 * frame turns the wheel 2 degrees.
 */
#include "game/world/WheelRotation.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/game.h"
#include "engine/transform.h"

namespace rb {

void WheelRotation::update() {
    Transform& t = transform();
    const float degrees = rotspeed * game().clock().dt();
    t.set_local_rotation(t.local_rotation() * glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)));
}

void WheelRotation::describe(Describe<WheelRotation>& d) { d.field<&WheelRotation::rotspeed>("rotspeed"); }

}  // namespace rb
