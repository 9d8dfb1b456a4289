/*
 * Holds a rigid body's settings and passes changes on to the physics world. A setter stores its
 * value first and then notifies the world, which is handed the whole body rather than the one
 * value. Forces and torques skip the fields and go straight to the world. While the entity has no
 * scenes, writes stay in the fields and forces are dropped.
 */
#include "engine/physics/body.h"

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/physics_world.h"

namespace rb {

namespace {
// Counts up once per constructed Body, so a destroyed body's serial is not handed out again.
std::uint64_t next_serial = 1;
}

Body::Body() : serial_(next_serial++) {}

Body::~Body() = default;

void Body::fields_written() {
    if (entity().scenes()) game().physics().write_fields(*this);
}

void Body::set_mass(float kg) {
    mass_ = kg;
    fields_written();
}

void Body::set_kinematic(bool kinematic) {
    kinematic_ = kinematic;
    fields_written();
}

void Body::set_use_gravity(bool use) {
    use_gravity_ = use;
    fields_written();
}

void Body::set_drag(float per_second) {
    drag_ = per_second;
    fields_written();
}

void Body::set_angular_drag(float per_second) {
    angular_drag_ = per_second;
    fields_written();
}

// Applied even when the mask is the same: the held coordinates become the current ones.
void Body::set_constraints(std::int32_t mask) {
    // Bits outside the mask are cut off: 65 is stored as 1, and -1 as 63.
    constraints_ = mask & freeze_all;
    if (entity().scenes()) game().physics().write_constraints(*this);
}

void Body::set_velocity(const glm::vec3& world) {
    velocity_ = world;
    fields_written();
}

void Body::set_angular_velocity(const glm::vec3& world_degrees) {
    angular_velocity_ = world_degrees;
    fields_written();
}

// The inverse rotation turns world axes into the entity's: turned 90 degrees about y, a world
// velocity of (3, 0, 0) reads as (0, 0, 3).
glm::vec3 Body::local_velocity() const { return glm::inverse(transform().rotation()) * get_velocity(); }

void Body::add_force(const glm::vec3& world, ForceMode mode) {
    // The first flag picks force (false) or torque (true), the second an impulse.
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

void Body::on_destroy() { game().physics().body_disabled(*this); }

void Body::check(SceneCheck& report) const {
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // reported too.
    if (!kinematic_ && !(mass_ > 0.0f)) report.error("/mass", "a Body needs a mass above 0 unless it is kinematic");
    if (!(drag_ >= 0.0f)) report.error("/drag", "drag cannot be negative");
    if (!(angular_drag_ >= 0.0f)) report.error("/angular_drag", "angular_drag cannot be negative");
    if (constraints_ < 0 || constraints_ > freeze_all)
        report.error("/constraints", "constraints is a mask of 1, 2, 4 (position x, y, z) and 8, 16, 32 (rotation): 0 to 63");
}

void Body::describe(Describe<Body>& d) {
    d.field<&Body::mass_>("mass");
    d.field<&Body::kinematic_>("kinematic");
    d.field<&Body::use_gravity_>("use_gravity");
    d.field<&Body::drag_>("drag");
    d.field<&Body::angular_drag_>("angular_drag");
    d.field<&Body::constraints_>("constraints");
    d.field<&Body::velocity_>("velocity");
    d.field<&Body::angular_velocity_>("angular_velocity");
}

}  // namespace rb
