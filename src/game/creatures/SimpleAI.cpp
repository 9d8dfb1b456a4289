/*
 * Keeps a body moving by random pushes; each bump turns it first, so the push that follows is
 * built from the new heading.
 */
#include "game/creatures/SimpleAI.h"

#include "engine/game.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"

namespace rb {

void SimpleAI::start() { push(); }

void SimpleAI::collision_enter(Collider& other) {
    if (other.entity().tag() == "Untagged") return;
    const auto degrees = static_cast<float>(game().rng().range(0, 200));
    transform().set_rotation(transform().rotation() * glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)));
    push();
}

void SimpleAI::push() {
    Body* body = entity().get_component<Body>();
    if (!body) return;
    // The upper end is excluded, so the factor is a whole number from 200 to 799.
    const auto factor = static_cast<float>(game().rng().range(200, 800));
    body->add_relative_force(transform().forward() * factor, ForceMode::force);
}

}  // namespace rb
