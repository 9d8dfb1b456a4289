/*
 * Links a collider to the physics world: enabling queues it to join at the next flush, disabling
 * or destroying removes it at once, and its owner is searched for up the entity tree.
 */
#include "engine/physics/collider.h"

#include <cmath>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/body.h"
#include "engine/physics/physics_world.h"

namespace rb {

namespace {
std::uint64_t next_serial = 1;
}

Collider::Collider() : serial_(next_serial++) {}

Collider::~Collider() = default;

Body* Collider::body() const {
    // Starts at the collider's own entity, so a Body there wins over any ancestor's.
    for (const Entity* e = &entity(); e; e = e->parent())
        if (Body* b = e->get_component<Body>()) return b;
    return nullptr;
}

void Collider::on_enable() { game().physics().collider_enabled(*this); }

void Collider::on_disable() { game().physics().collider_disabled(*this); }

void Collider::on_destroy() { game().physics().collider_disabled(*this); }

glm::vec3 Collider::world_scale() const {
    const glm::mat4 m = transform().world_matrix();
    // Column lengths carry no sign: a scale of -2 gives 2.
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

}  // namespace rb
