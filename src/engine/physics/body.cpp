/*
 * Gives a rigid body its script-facing side: each setter stores into a plain field and, once the
 * entity belongs to a scene, hands the value to the physics world. The world reads those fields
 * when the body joins and compares them again before every step, while velocity getters prefer the
 * live simulated value. Enabling queues the body to join; disabling or destroying takes it out at
 * once.
 */
#include "engine/physics/body.h"

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/physics_world.h"

namespace rb {

namespace {
// Starts at 1 and grows with each construction; bodies waiting to join are added in this order.
std::uint64_t next_serial = 1;
}

Body::Body() : serial_(next_serial++) {}

Body::~Body() = default;

void Body::set_constraints(std::int32_t mask) {
    // Bits outside the six axes are dropped, so 67 (64 + 3) is stored as 3.
    constraints = mask & freeze_all;
    // The world also reads the velocities back, so a newly frozen axis shows 0 in the fields.
    if (entity().scenes()) game().physics().write_constraints(*this);
}

glm::vec3 Body::get_velocity() const {
    glm::vec3 linear = velocity, angular = angular_velocity;
    // Out of the world, or still queued to join, the stored fields are the answer.
    if (in_world()) game().physics().read_velocity(*this, linear, angular);
    return linear;
}

void Body::set_velocity(const glm::vec3& world) {
    velocity = world;
    // Flushes the queue first, so a body enabled this frame takes the velocity now; frozen axes
    // come back as 0.
    if (entity().scenes()) game().physics().write_velocity(*this);
}

glm::vec3 Body::get_angular_velocity() const {
    glm::vec3 linear = velocity, angular = angular_velocity;
    if (in_world()) game().physics().read_velocity(*this, linear, angular);
    return angular;
}

void Body::set_angular_velocity(const glm::vec3& world_degrees) {
    angular_velocity = world_degrees;
    if (entity().scenes()) game().physics().write_velocity(*this);
}

// With the entity turned +90 degrees about y, a world velocity of (3, 0, 0) reads as (0, 0, 3).
glm::vec3 Body::local_velocity() const { return glm::inverse(transform().rotation()) * get_velocity(); }

void Body::add_force(const glm::vec3& world, ForceMode mode) {
    // Wakes a sleeping body; on a kinematic body it does nothing.
    if (entity().scenes()) game().physics().apply_force(*this, world, false, mode == ForceMode::impulse);
}

void Body::add_relative_force(const glm::vec3& own_axes, ForceMode mode) {
    add_force(transform().rotation() * own_axes, mode);
}

void Body::add_torque(const glm::vec3& world, ForceMode mode) {
    if (entity().scenes()) game().physics().apply_force(*this, world, true, mode == ForceMode::impulse);
}

void Body::add_relative_torque(const glm::vec3& own_axes, ForceMode mode) {
    add_torque(transform().rotation() * own_axes, mode);
}

void Body::on_enable() { game().physics().body_enabled(*this); }

void Body::on_disable() { game().physics().body_disabled(*this); }

// Does nothing when the body has already left, as its slot is then -1.
void Body::on_destroy() { game().physics().body_disabled(*this); }

void Body::check(SceneCheck& report) const {
    // Written as a negated comparison so that NaN is reported too.
    if (!kinematic && !(mass > 0.0f)) report.error("/mass", "a Body needs a mass above 0 unless it is kinematic");
    if (!(drag >= 0.0f)) report.error("/drag", "drag cannot be negative");
    if (!(angular_drag >= 0.0f)) report.error("/angular_drag", "angular_drag cannot be negative");
    if (constraints < 0 || constraints > freeze_all)
        report.error("/constraints", "constraints is a mask of 1, 2, 4 (position x, y, z) and 8, 16, 32 (rotation): 0 to 63");
}

void Body::describe(Describe<Body>& d) {
    d.field<&Body::mass>("mass");
    d.field<&Body::kinematic>("kinematic");
    d.field<&Body::use_gravity>("use_gravity");
    d.field<&Body::drag>("drag");
    d.field<&Body::angular_drag>("angular_drag");
    d.field<&Body::constraints>("constraints");
    d.field<&Body::velocity>("velocity");
    d.field<&Body::angular_velocity>("angular_velocity");
}

}  // namespace rb
