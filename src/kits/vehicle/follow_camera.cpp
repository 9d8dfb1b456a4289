#include "kits/vehicle/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"

namespace rb {

namespace {

constexpr float min_boom = 0.3f;  // [m] the closest the swept sphere holds the camera to its pivot

// A critically damped spring of rate `omega` takes `x` (velocity `v`) toward a goal that moved
// from `last_goal` to `goal` over the frame, trailing a goal that moves at an even speed u by
// `trail` x u (0: not at all; 2 / omega: a spring without the goal's speed fed forward). Taken as
// moving evenly through the frame, the goal is followed exactly, so the spring settles alike
// whatever the frame rate: relative to its steady trail the spring moves freely.
void follow(glm::vec3& x, glm::vec3& v, glm::vec3& last_goal, const glm::vec3& goal, float omega, float trail, float dt) {
    if (!(omega > 0.0f)) {
        x = goal;
        v = glm::vec3(0.0f);
        last_goal = goal;
        return;
    }
    // A frame too short to tell a speed from (a paused game's) takes the goal as standing
    // where it is now.
    const bool moving = dt > 1e-4f;
    const glm::vec3 start = moving ? last_goal : goal;
    const glm::vec3 u = moving ? (goal - start) / dt : glm::vec3(0.0f);
    last_goal = goal;
    const glm::vec3 lag = std::max(trail, 0.0f) * u;
    const glm::vec3 z = x - start + lag;
    const glm::vec3 zv = v - u;
    const glm::vec3 j = zv + omega * z;
    const float e = std::exp(-omega * dt);
    x = goal + (z + j * dt) * e - lag;
    v = (zv - omega * j * dt) * e + u;
}

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The body that moves the target (on it or an ancestor), whose velocities the camera reads.
const Body* moving_body(const Entity& target) {
    for (const Entity* e = &target; e; e = e->parent())
        if (const Body* b = e->get_component<Body>()) return b;
    return nullptr;
}

// What the swept sphere passes through: the target's own body (or the nearest collider's entity).
const Entity& own_solid(const Entity& target) {
    if (const Body* b = moving_body(target)) return b->entity();
    for (const Entity* e = &target; e; e = e->parent())
        if (e->get_component<Collider>()) return *e;
    return target;
}

}  // namespace

void FollowCamera::on_enable() { placed_ = false; }

FollowCamera::Wanted FollowCamera::wanted(const glm::vec3& anchor, const glm::quat& rotation, float forward_speed,
                                          float yaw_rate) const {
    const glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
    glm::vec3 back = forward;
    back.y = 0.0f;
    // Looking straight up or down, the target's own forward is all there is.
    if (glm::dot(back, back) < 1e-6f) back = forward;
    back = glm::normalize(back);
    const glm::vec3 right(back.z, 0.0f, -back.x);
    // Where the target will be on its arc after turn_lead seconds, sideways.
    const float lead_max = std::max(turn_lead_max, 0.0f);
    const float lead = std::clamp(0.5f * forward_speed * yaw_rate * turn_lead * turn_lead, -lead_max, lead_max);
    const glm::vec3 world_up(0, 1, 0);
    const glm::vec3 lean = glm::mix(world_up, rotation * world_up, std::clamp(bank, 0.0f, 1.0f));
    Wanted w;
    w.position = anchor - back * distance + world_up * height;
    w.aim = anchor + right * (std::isfinite(lead) ? lead : 0.0f);
    w.up = glm::dot(lean, lean) > 1e-6f ? glm::normalize(lean) : world_up;
    w.pivot = anchor + world_up * (0.5f * height);
    return w;
}

void FollowCamera::step(Rig& rig, const Wanted& w, float dt) const {
    follow(rig.position, rig.velocity, rig.goal, w.position, damping, trail, dt);
    follow(rig.aim, rig.aim_velocity, rig.aim_goal, w.aim, aim_damping, 0.0f, dt);
    const float turn = aim_damping > 0.0f ? 1.0f - std::exp(-aim_damping * dt) : 1.0f;
    const glm::vec3 up = glm::mix(rig.up, w.up, turn);
    rig.up = glm::dot(up, up) > 1e-6f ? glm::normalize(up) : w.up;
}

void FollowCamera::settle(Rig& rig, const Wanted& w) {
    rig = {w.position, glm::vec3(0.0f), w.position, w.aim, glm::vec3(0.0f), w.aim, w.up};
}

glm::vec3 FollowCamera::held(const Rig& rig, const Wanted& w) const {
    const glm::vec3 arm = rig.position - w.pivot;
    const float length = glm::length(arm);
    if (!(pulled_ > 0.0f) || !(length > min_boom)) return rig.position;
    return w.pivot + arm * (std::max(length - pulled_, min_boom) / length);
}

float FollowCamera::needed_pull(const Rig& rig, const Wanted& w, const Entity& own) const {
    if (!(clip_radius > 0.0f)) return 0.0f;
    const glm::vec3 arm = rig.position - w.pivot;
    const float length = glm::length(arm);
    if (!(length > min_boom)) return 0.0f;
    // A sphere, not a ray: beside a wall the near plane's corners stay out of it too.
    const auto hit = game().physics().sphere_cast(w.pivot, arm, clip_radius, length, &own);
    if (!hit) return 0.0f;
    return std::max(length - hit->distance, 0.0f);
}

void FollowCamera::late_update() {
    const Entity* t = target.get();
    if (!t) return;
    const Transform& goal = t->transform();
    const glm::vec3 anchor = goal.position();
    if (!finite(anchor)) return;
    const Body* body = moving_body(*t);
    const glm::vec3 velocity = body ? body->get_velocity() : glm::vec3(0.0f);
    const glm::vec3 level_forward = goal.forward() * glm::vec3(1, 0, 1);
    const float forward_speed =
        glm::dot(level_forward, level_forward) > 1e-6f ? glm::dot(velocity, glm::normalize(level_forward)) : 0.0f;
    const float yaw_rate = body ? glm::radians(body->get_angular_velocity().y) : 0.0f;
    const float dt = game().clock().dt();

    const Wanted now = wanted(anchor, goal.rotation(), forward_speed, yaw_rate);
    const DrawnPoses::Pose seen = game().drawn_poses().pose(goal);
    const Wanted shown = finite(seen.position) ? wanted(seen.position, seen.rotation, forward_speed, yaw_rate) : now;
    const Entity& own = own_solid(*t);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(t);
    Camera* camera = entity().get_component<Camera>();

    const bool snapped = !placed_ || followed_ != address || glm::length(anchor - last_anchor_) > snap_distance;
    if (snapped) {
        // The scene's field of view, read once: a later switch on finds it widened.
        if (!rest_fov_known_ && camera) {
            rest_fov_ = camera->fov;
            rest_fov_known_ = true;
        }
        settle(state_, now);
        settle(drawn_, shown);
        pulled_ = needed_pull(state_, now, own);
        placed_ = true;
        followed_ = address;
    } else {
        step(state_, now, dt);
        step(drawn_, shown, dt);
        // In at once in front of a wall, out slowly once it is clear.
        const float needed = needed_pull(state_, now, own);
        if (needed >= pulled_) pulled_ = needed;
        else pulled_ += (needed - pulled_) * (1.0f - std::exp(-std::max(clip_ease_out, 0.0f) * dt));
    }
    last_anchor_ = anchor;

    if (camera && fov_fast > 0.0f) {
        const float share = fov_speed > 0.0f ? std::clamp(glm::length(velocity) / fov_speed, 0.0f, 1.0f) : 0.0f;
        const float wanted_fov = rest_fov_ + (fov_fast - rest_fov_) * share;
        if (std::isfinite(wanted_fov))
            camera->fov = snapped ? wanted_fov : camera->fov + (wanted_fov - camera->fov) * (1.0f - std::exp(-3.0f * dt));
    }

    Transform& self = transform();
    const glm::vec3 at = held(state_, now);
    self.set_position(at);
    self.look_at(state_.aim, state_.up);
    const glm::vec3 drawn_at = held(drawn_, shown);
    game().drawn_poses().place(self, drawn_at, Transform::look_rotation(drawn_.aim - drawn_at, drawn_.up));
}

void FollowCamera::describe(Describe<FollowCamera>& d) {
    d.field<&FollowCamera::target>("target");
    d.field<&FollowCamera::distance>("distance");
    d.field<&FollowCamera::height>("height");
    d.field<&FollowCamera::damping>("damping");
    d.field<&FollowCamera::trail>("trail");
    d.field<&FollowCamera::aim_damping>("aim_damping");
    d.field<&FollowCamera::turn_lead>("turn_lead");
    d.field<&FollowCamera::turn_lead_max>("turn_lead_max");
    d.field<&FollowCamera::fov_fast>("fov_fast");
    d.field<&FollowCamera::fov_speed>("fov_speed");
    d.field<&FollowCamera::bank>("bank");
    d.field<&FollowCamera::clip_radius>("clip_radius");
    d.field<&FollowCamera::clip_ease_out>("clip_ease_out");
    d.field<&FollowCamera::snap_distance>("snap_distance");
}

}  // namespace rb
