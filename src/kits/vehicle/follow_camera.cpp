/*
 * Derives a wanted point from the target's levelled forward, moves there at once or by a damped
 * share of the gap, then turns to the target. Without a target the camera stays where it is.
 */
#include "kits/vehicle/follow_camera.h"

#include <cmath>

#include "engine/entity.h"
#include "engine/game.h"

namespace rb {

void FollowCamera::late_update() {
    const Entity* t = target.get();
    if (!t) return;
    const Transform& goal = t->transform();
    const glm::vec3 anchor = goal.position();
    glm::vec3 back = goal.forward();
    back.y = 0.0f;
    // Looking straight up or down, the target's own forward is all there is.
    if (glm::dot(back, back) < 1e-6f) back = goal.forward();
    back = glm::normalize(back);
    const glm::vec3 wanted = anchor - back * distance + glm::vec3(0.0f, height, 0.0f);
    Transform& self = transform();
    const float dt = game().clock().dt();
    if (!placed_ || !(damping > 0.0f)) {
        self.set_position(wanted);
        placed_ = true;
    } else {
        // The exponential makes the catch-up independent of the frame rate: at damping 5, one 0.1
        // s frame closes 1 - e^-0.5, about 39% of the gap, as do two 0.05 s frames.
        const float follow = 1.0f - std::exp(-damping * dt);
        self.set_position(self.position() + (wanted - self.position()) * follow);
    }
    self.look_at(anchor);
}

void FollowCamera::describe(Describe<FollowCamera>& d) {
    d.field<&FollowCamera::target>("target");
    d.field<&FollowCamera::distance>("distance");
    d.field<&FollowCamera::height>("height");
    d.field<&FollowCamera::damping>("damping");
}

}  // namespace rb
