#include "kits/vehicle/vehicle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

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
// The revs of a motor at rest, which it never falls below.
constexpr float idle_revs = 0.12f;

// The curve's value at `at` [0..1], straight between its evenly spaced points; flat without any.
float curve_at(const std::vector<float>& curve, float at) {
    if (curve.empty()) return 1.0f;
    if (curve.size() == 1) return curve[0];
    const float x = std::clamp(at, 0.0f, 1.0f) * static_cast<float>(curve.size() - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(x), curve.size() - 2);
    return curve[i] + (curve[i + 1] - curve[i]) * (x - static_cast<float>(i));
}

bool drives_wheel(const std::string& drive, int wheel) {
    if (drive == "front") return wheel < 2;
    if (drive == "rear") return wheel >= 2;
    return true;
}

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

void Vehicle::release_rig() {
    rig_.reset();
    has_last_speed_ = false;
}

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
    tuning.friction_slip = grip;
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

float Vehicle::motor_push(float speed) {
    const int count = static_cast<int>(gears.size());
    const float first = count > 0 ? gears.front() : 1.0f;
    const float last = count > 0 ? gears.back() : 1.0f;
    // Ratios the scene check refuses (none above 0) push as one plain gear.
    const auto ratio = [&](int g) { return count > 0 && gears[static_cast<std::size_t>(g)] > 0.0f ? gears[static_cast<std::size_t>(g)] : 1.0f; };
    const auto top = [&](int g) { return max_speed * (last > 0.0f ? last : 1.0f) / ratio(g); };
    gear_ = std::clamp(gear_, 0, std::max(count - 1, 0));
    const float moving = std::fabs(speed);
    // Reversing runs in the first gear.
    if (speed < -reverse_below) gear_ = 0;
    else if (gear_ + 1 < count && moving > top(gear_) * shift_up) ++gear_;
    else if (gear_ > 0 && moving < top(gear_ - 1) * shift_down) --gear_;
    const float t = top(gear_);
    revs_ = std::max(idle_revs, t > 0.0f ? std::min(moving / t, 1.0f) : 0.0f);
    return motor_force * ratio(gear_) / (first > 0.0f ? first : 1.0f) * std::max(0.0f, curve_at(torque_curve, revs_));
}

void Vehicle::hold_tyres(RaycastWheels& v) {
    const int n = v.count();
    Body& body = *entity().get_component<Body>();
    const float mass = std::max(1.0f, body.get_mass());
    float roll = 0.0f;
    slip_ = 0.0f;
    for (int i = 0; i < n; ++i) {
        const WheelContact c = v.contact(i);
        if (c.touching) slip_ = std::max(slip_, std::clamp(1.0f - c.grip, 0.0f, 1.0f));
        const float base = grip * (i >= 2 ? rear_grip : 1.0f);
        v.set_grip(i, c.touching && c.grip < 1.0f ? base * std::clamp(slide_grip, 0.0f, 1.0f) : base);
        // The bar between an axle's left and right wheels pushes up the side that is pressed in
        // more and down the other: a torque about the forward axis.
        // (The wheels list may have been rewritten since the rig was made: pairs past its end have no bar.)
        if (const auto l = static_cast<std::size_t>(i - 1), r = static_cast<std::size_t>(i); i % 2 == 1 && r < wheels.size()) {
            const WheelContact left = v.contact(i - 1);
            const float force = anti_roll * mass * (left.compression - c.compression);
            roll += force * (wheels[l].x - wheels[r].x);
        }
    }
    if (roll != 0.0f) body.add_relative_torque({0.0f, 0.0f, roll});
}

// The mass's centre sits at the body's origin, which the scenes put at the wheels' feet: the
// lean a higher centre would give is added as a torque of mass x acceleration x its height.
void Vehicle::lean(Body& body, float speed) {
    constexpr float most = 2.0f * 9.81f;  // [m/s^2] a knock in a crash leans no further
    const float mass = std::max(1.0f, body.get_mass());
    const float ahead = has_last_speed_ ? std::clamp((speed - last_speed_) / Clock::fixed_step, -most, most) : 0.0f;
    last_speed_ = speed;
    has_last_speed_ = true;
    // Turning right (a positive yaw) pulls toward +x; the body leans the other way.
    const float yaw = glm::radians(glm::dot(body.get_angular_velocity(), entity().transform().up()));
    const float side = std::clamp(speed * yaw, -most, most);
    const float h = std::max(0.0f, centre_height);
    if (h > 0.0f && (ahead != 0.0f || side != 0.0f)) body.add_relative_torque({-mass * ahead * h, 0.0f, mass * side * h});
}

// Before each physics step: the controls become motor, brake and steering for that step.
void Vehicle::physics_step() {
    if (!ensure_rig() || wheels.empty()) return;
    RaycastWheels& v = *rig_;
    const bool input = takes_input();
    const float throttle = input ? std::clamp(game().input().axis("Vertical"), -1.0f, 1.0f) : 0.0f;
    const float steer = input ? std::clamp(game().input().axis("Horizontal"), -1.0f, 1.0f) : 0.0f;
    const float speed = v.forward_speed();
    const float push = motor_push(speed);
    float engine = 0.0f;
    float brake = 0.0f;
    if (throttle > 0.0f) {
        if (speed < max_speed) engine = push * throttle;
    } else if (throttle < 0.0f) {
        if (speed > reverse_below) brake = brake_force * -throttle;
        else if (-speed < std::min(max_speed, reverse_speed)) engine = push * throttle;
    } else if (std::fabs(speed) > reverse_below) {
        brake = brake_force * std::clamp(engine_braking, 0.0f, 1.0f);
    }
    hold_tyres(v);
    lean(*entity().get_component<Body>(), speed);
    const int n = v.count();
    int driven = 0;
    for (int i = 0; i < n; ++i) driven += drives_wheel(drive, i) ? 1 : 0;
    if (driven == 0) driven = n;  // a "front" or "rear" the wheels do not have: all of them
    // A wheel's brake is the largest impulse its rolling friction may take in one step.
    const float brake_impulse = brake * Clock::fixed_step / static_cast<float>(n);
    // Less lock at speed, where a full turn of the wheel would spin the car.
    const float speed_share = max_speed > 0.0f ? std::clamp(std::fabs(speed) / max_speed, 0.0f, 1.0f) : 0.0f;
    const float lock = max_steer * (1.0f - (1.0f - std::clamp(high_speed_steer, 0.0f, 1.0f)) * speed_share);
    for (int i = 0; i < n; ++i) {
        const bool driving = driven == n || drives_wheel(drive, i);
        v.drive(i, driving ? engine / static_cast<float>(driven) : 0.0f, brake_impulse, glm::radians(lock * steer));
    }
    // Air holds the car back with the square of its speed, through its centre.
    if (air_drag > 0.0f && speed != 0.0f) {
        Body& body = *entity().get_component<Body>();
        body.add_relative_force({0.0f, 0.0f, -air_drag * std::max(1.0f, body.get_mass()) * speed * std::fabs(speed)});
    }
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
    if (!(grip > 0.0f)) report.error("/grip", "a Vehicle needs a grip above 0");
    if (!(rear_grip > 0.0f)) report.error("/rear_grip", "a Vehicle needs a rear_grip above 0");
    if (!(slide_grip >= 0.0f && slide_grip <= 1.0f)) report.error("/slide_grip", "slide_grip is a share from 0 to 1");
    if (!(anti_roll >= 0.0f)) report.error("/anti_roll", "anti_roll cannot be negative");
    if (!(air_drag >= 0.0f)) report.error("/air_drag", "air_drag cannot be negative");
    if (!(engine_braking >= 0.0f && engine_braking <= 1.0f)) report.error("/engine_braking", "engine_braking is a share from 0 to 1");
    if (!(high_speed_steer >= 0.0f && high_speed_steer <= 1.0f)) report.error("/high_speed_steer", "high_speed_steer is a share from 0 to 1");
    if (!(reverse_speed >= 0.0f)) report.error("/reverse_speed", "reverse_speed cannot be negative");
    if (!(centre_height >= 0.0f)) report.error("/centre_height", "centre_height cannot be negative");
    if (!(shift_down < shift_up)) report.error("/shift_down", "shift_down must be below shift_up");
    if (drive != "all" && drive != "front" && drive != "rear") report.error("/drive", "drive is \"all\", \"front\" or \"rear\"");
    for (std::size_t i = 0; i < gears.size(); ++i)
        if (!(gears[i] > 0.0f) || (i > 0 && !(gears[i] < gears[i - 1]))) {
            report.error("/gears/" + std::to_string(i), "gear ratios are above 0 and fall from the first gear to the last");
            break;
        }
    for (std::size_t i = 0; i < torque_curve.size(); ++i)
        if (!(torque_curve[i] >= 0.0f)) {
            report.error("/torque_curve/" + std::to_string(i), "the torque curve cannot be negative");
            break;
        }
    if (wheel_models.size() > wheels.size())
        report.error("/wheel_models", "there are more wheel models than wheels");
}

void Vehicle::describe(Describe<Vehicle>& d) {
    d.field<&Vehicle::motor_force>("motor_force");
    d.field<&Vehicle::brake_force>("brake_force");
    d.field<&Vehicle::max_steer>("max_steer");
    d.field<&Vehicle::max_speed>("max_speed");
    d.field<&Vehicle::reverse_speed>("reverse_speed");
    d.field<&Vehicle::wheel_radius>("wheel_radius");
    d.field<&Vehicle::suspension_length>("suspension_length");
    d.field<&Vehicle::wheels>("wheels");
    d.field<&Vehicle::wheel_models>("wheel_models");
    d.field<&Vehicle::controls>("controls");
    d.field<&Vehicle::gears>("gears");
    d.field<&Vehicle::torque_curve>("torque_curve");
    d.field<&Vehicle::shift_up>("shift_up");
    d.field<&Vehicle::shift_down>("shift_down");
    d.field<&Vehicle::grip>("grip");
    d.field<&Vehicle::slide_grip>("slide_grip");
    d.field<&Vehicle::rear_grip>("rear_grip");
    d.field<&Vehicle::drive>("drive");
    d.field<&Vehicle::anti_roll>("anti_roll");
    d.field<&Vehicle::air_drag>("air_drag");
    d.field<&Vehicle::engine_braking>("engine_braking");
    d.field<&Vehicle::high_speed_steer>("high_speed_steer");
    d.field<&Vehicle::centre_height>("centre_height");
}

}  // namespace rb
