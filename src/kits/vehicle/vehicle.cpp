#include "kits/vehicle/vehicle.h"

#include <algorithm>
#include <cmath>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/raycast_wheels.h"

namespace rb {

namespace {

// Below this forward speed [m/s] a negative "Vertical" reverses instead of braking.
constexpr float reverse_below = 0.5f;

bool has_solid_collider(const Entity& e) {
    for (const auto& c : e.components())
        if (const auto* collider = dynamic_cast<const Collider*>(c.get()); collider && !collider->trigger) return true;
    for (const auto& child : e.children())
        if (has_solid_collider(*child)) return true;
    return false;
}

}  // namespace

Vehicle::Vehicle() = default;

Vehicle::~Vehicle() { release_rig(); }

bool Vehicle::takes_input() const {
    // A controls entity that was named and has since been removed gives no input either.
    if (controls.handle().generation == 0) return true;
    const Entity* c = controls.get();
    return c && c->active_in_scene();
}

float Vehicle::forward_speed() const {
    if (const Body* body = entity().get_component<Body>()) return body->local_velocity().z;
    return 0.0f;
}

void Vehicle::release_rig() { rig_.reset(); }

// The wheels on the body's current rigid body: made again when the body left the world and came
// back (it is a new rigid body then).
bool Vehicle::ensure_rig() {
    Body* body = entity().get_component<Body>();
    if (body) game().physics().flush();  // a body switched on this frame joins now
    if (!body || !body->in_world()) {
        release_rig();
        return false;
    }
    if (rig_ && rig_->attached()) return true;
    release_rig();
    // Per unit of chassis mass: with n wheels on the ground each carries 1/n of the weight,
    // which compresses its spring by g / (n * stiffness), 0.12 m on four wheels.
    WheelTuning tuning;
    tuning.stiffness = 20.0f;
    tuning.compression = 2.7f;
    tuning.damping = 4.5f;
    tuning.friction_slip = 4.0f;
    tuning.max_travel = suspension_length;
    tuning.max_force = std::max(1.0f, body->get_mass()) * 9.81f * 4.0f;
    // suspension_length is a spring's length at rest under the vehicle's weight: unloaded it is
    // longer by that sag, so a vehicle stands at the height its wheels were placed for.
    const float sag = wheels.empty() ? 0.0f : -PhysicsWorld::gravity / (static_cast<float>(wheels.size()) * tuning.stiffness);
    std::vector<WheelSpec> specs;
    for (std::size_t i = 0; i < wheels.size(); ++i) specs.push_back({wheels[i], suspension_length + sag, wheel_radius, i < 2, 0.1f});
    rig_ = std::make_unique<RaycastWheels>(game().physics(), *body, tuning, specs);
    return rig_->attached();
}

// Before each physics step: the controls become motor, brake and steering for that step.
void Vehicle::physics_step() {
    if (!ensure_rig() || wheels.empty()) return;
    RaycastWheels& v = *rig_;
    const bool input = takes_input();
    const float throttle = input ? std::clamp(game().input().axis("Vertical"), -1.0f, 1.0f) : 0.0f;
    const float steer = input ? std::clamp(game().input().axis("Horizontal"), -1.0f, 1.0f) : 0.0f;
    const float speed = v.forward_speed();
    float engine = 0.0f;
    float brake = 0.0f;
    if (throttle > 0.0f) {
        if (speed < max_speed) engine = motor_force * throttle;
    } else if (throttle < 0.0f) {
        if (speed > reverse_below) brake = brake_force * -throttle;
        else if (-speed < max_speed) engine = motor_force * throttle;
    }
    const int n = v.count();
    // A wheel's brake is the largest impulse its rolling friction may take in one step.
    const float brake_impulse = brake * Clock::fixed_step / static_cast<float>(n);
    for (int i = 0; i < n; ++i) v.drive(i, engine / static_cast<float>(n), brake_impulse, glm::radians(max_steer * steer));
    if (engine != 0.0f || brake != 0.0f) v.wake();
}

void Vehicle::late_update() {
    if (!rig_ || !rig_->attached()) return;
    RaycastWheels& v = *rig_;
    const int n = std::min(v.count(), static_cast<int>(wheel_models.size()));
    // Models under the vehicle's own entity (unscaled, as the chassis is) are placed in its local
    // space straight from the chassis: no world matrix to invert per wheel.
    bool unscaled = true;
    for (const Entity* e = &entity(); e && unscaled; e = e->parent()) unscaled = e->transform().local_scale() == glm::vec3(1.0f);
    for (int i = 0; i < n; ++i) {
        Entity* model = wheel_models[static_cast<std::size_t>(i)].get();
        if (!model) continue;
        if (unscaled && model->parent() == &entity()) {
            const WheelPose local = v.chassis_pose(i);
            model->transform().set_local_position(local.position);
            model->transform().set_local_rotation(local.rotation);
        } else {
            const WheelPose world = v.world_pose(i);
            model->transform().set_position(world.position);
            model->transform().set_rotation(world.rotation);
        }
    }
}

void Vehicle::on_disable() { release_rig(); }

void Vehicle::on_destroy() { release_rig(); }

void Vehicle::check(SceneCheck& report) const {
    if (!(wheel_radius > 0.0f)) report.error("/wheel_radius", "a Vehicle needs a wheel_radius above 0");
    if (!(suspension_length > 0.0f)) report.error("/suspension_length", "a Vehicle needs a suspension_length above 0");
    if (!(motor_force >= 0.0f)) report.error("/motor_force", "motor_force cannot be negative");
    if (!(brake_force >= 0.0f)) report.error("/brake_force", "brake_force cannot be negative");
    if (!entity().get_component<Body>()) report.error("", "a Vehicle needs a Body on its entity");
    else if (!has_solid_collider(entity())) report.error("", "a Vehicle needs a solid collider for its chassis");
    if (wheel_models.size() > wheels.size())
        report.error("/wheel_models", "there are more wheel models than wheels");
}

void Vehicle::describe(Describe<Vehicle>& d) {
    d.field<&Vehicle::motor_force>("motor_force");
    d.field<&Vehicle::brake_force>("brake_force");
    d.field<&Vehicle::max_steer>("max_steer");
    d.field<&Vehicle::max_speed>("max_speed");
    d.field<&Vehicle::wheel_radius>("wheel_radius");
    d.field<&Vehicle::suspension_length>("suspension_length");
    d.field<&Vehicle::wheels>("wheels");
    d.field<&Vehicle::wheel_models>("wheel_models");
    d.field<&Vehicle::controls>("controls");
}

}  // namespace rb
