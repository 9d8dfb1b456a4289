/*
 * Turns three input axes into torques and thrust on the body at each physics step. Velocity is
 * read first, so `locVel` and `speed` hold the motion from before this step's forces are added.
 */
#include "game/fx/CharacterMotion.h"

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/physics/body.h"

namespace rb {

void CharacterMotion::physics_step() {
    Body* body = entity().get_component<Body>();
    if (!body) {
        if (!warned_body_) {
            warned_body_ = true;
            game().log().warning("CharacterMotion on " + entity().name() + " has no Body; it does not fly");
        }
        return;
    }
    const Input& input = game().input();
    const float h = input.axis("Horizontal"), v = input.axis("Vertical"), j = input.axis("Jump");
    const float m = body->get_mass();
    locVel = body->local_velocity();
    if (PYR.size() >= 3) {
        // Torque grows with mass: with `h` 1, `PYR[0]` 2 and mass 3 this is -6 about the forward
        // axis. The same `h` also drives the yaw below.
        body->add_relative_torque(glm::vec3(0.0f, 0.0f, -(h * PYR[0] * m)));
        body->add_relative_torque(glm::vec3(0.0f, h * PYR[1] * m, 0.0f));
        body->add_relative_torque(glm::vec3(v * PYR[2] * m, 0.0f, 0.0f));
    } else if (!warned_pyr_) {
        warned_pyr_ = true;
        game().log().warning("CharacterMotion on " + entity().name() + ": PYR has " + std::to_string(PYR.size()) +
                             " values, not three; it does not turn");
    }
    speed = locVel.z;
    // Applied even when `PYR` is too short to turn; full "Jump" with force 30 and mass 2 gives 60.
    body->add_relative_force(glm::vec3(0.0f, 0.0f, j * static_cast<float>(force) * m));
}

void CharacterMotion::describe(Describe<CharacterMotion>& d) {
    d.field<&CharacterMotion::force>("force");
    d.field<&CharacterMotion::PYR>("PYR");
    d.field<&CharacterMotion::speed>("speed");
    d.field<&CharacterMotion::locVel>("locVel");
}

}  // namespace rb
