#include "kits/vehicle/vehicle_effects.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/game.h"
#include "engine/physics/body.h"
#include "engine/physics/physics_world.h"
#include "engine/render/particle_emitter.h"
#include "engine/transform.h"
#include "kits/vehicle/vehicle.h"

namespace rb {

namespace {

void collect(Entity& e, std::vector<Ref<Vehicle>>& found) {
    if (Vehicle* v = e.get_component<Vehicle>()) found.emplace_back(v);
    for (const auto& child : e.children()) collect(*child, found);
}

// Whole particles out of `owed`, which keeps the fraction.
int take_whole(float& owed) {
    if (!std::isfinite(owed) || owed < 0.0f) {
        owed = 0.0f;
        return 0;
    }
    const float whole = std::floor(owed);
    owed -= whole;
    return static_cast<int>(std::min(whole, static_cast<float>(ParticleEmitter::max_capacity)));
}

}  // namespace

void VehicleEffects::find_vehicles() {
    // Into lists that keep their capacity, so a make-up that changes often (creatures come and
    // go) allocates only while the count of vehicles grows. A vehicle already followed keeps its
    // last velocity.
    found_.clear();
    for (const auto& root : game().scenes().roots()) collect(*root, found_);
    next_.clear();
    for (const Ref<Vehicle>& v : found_) {
        auto old = std::find_if(tracked_.begin(), tracked_.end(), [&](const Tracked& t) { return t.vehicle.get() == v.get(); });
        next_.push_back(old != tracked_.end() ? *old : Tracked{v});
    }
    tracked_.swap(next_);
}

void VehicleEffects::late_update() {
    const std::uint64_t generation = game().scenes().generation();
    if (!looked_ || generation != generation_) {
        looked_ = true;
        generation_ = generation;
        find_vehicles();
    }
    const float dt = game().clock().dt();
    if (!(dt > 0.0f)) return;
    for (Tracked& t : tracked_) follow(t, dt);
}

void VehicleEffects::follow(Tracked& t, float dt) {
    Vehicle* vehicle = t.vehicle.get();
    if (!vehicle || !vehicle->runs()) {
        t.has_velocity = false;
        return;
    }
    const Body* body = vehicle->entity().get_component<Body>();
    if (!body) return;
    const Transform& pose = vehicle->transform();
    const glm::vec3 velocity = body->get_velocity();
    const glm::vec3 forward = pose.forward(), up = pose.up();
    const float speed = glm::length(velocity);

    // Sparks: a drop of speed along the ground too sudden for the brakes, at the side the
    // vehicle was heading (a hard landing alone shows none).
    const glm::vec3 flat(velocity.x, 0.0f, velocity.z), was(t.velocity.x, 0.0f, t.velocity.z);
    if (t.has_velocity && glm::length(flat) < glm::length(was)) {
        const float lost = glm::length(was - flat);
        if (ParticleEmitter* s = sparks.get(); s && lost >= impact_speed && impact_speed > 0.0f) {
            const glm::vec3 heading = glm::normalize(was);
            const float hardness = std::min(lost / impact_speed, 2.0f) * 0.5f;
            const glm::vec3 at = pose.position() + up * 0.6f + heading * 2.0f;
            s->emit_at(static_cast<int>(static_cast<float>(impact_sparks) * hardness), at, up - heading);
        }
    }
    t.velocity = velocity;
    t.has_velocity = true;

    // Exhaust from the vehicle being driven: behind the rearmost wheel, at bumper height.
    if (ParticleEmitter* e = exhaust.get(); e && vehicle->takes_input() && !vehicle->wheels.empty()) {
        float rear = 0.0f, low = vehicle->wheels.front().y;
        for (const glm::vec3& w : vehicle->wheels) {
            rear = std::min(rear, w.z);
            low = std::min(low, w.y);
        }
        const float top = std::max(vehicle->max_speed, 1.0f);
        t.exhaust_owed += exhaust_rate * (1.0f + std::min(speed / top, 1.0f)) * dt;
        const glm::vec3 tail = pose.position() + pose.right() * 0.45f + up * (low - 0.25f) +
                               forward * (rear - vehicle->wheel_radius - 0.6f);
        e->emit_at(take_whole(t.exhaust_owed), tail, up * 0.3f - forward);
    }

    // Dust from the rear wheels (the last two) that touch the ground.
    ParticleEmitter* d = dust.get();
    if (!d || speed < 1.0f || vehicle->wheels.size() < 2) return;
    const float lateral = std::abs(glm::dot(velocity, pose.right()));
    const float slide = std::min(lateral / std::max(speed, 1.0f), 1.0f);
    const float per_wheel = dust_rate * std::min(speed / 10.0f, 2.0f) * (1.0f + 3.0f * slide) * dt;
    const std::size_t first = vehicle->wheels.size() - 2;
    const float reach = vehicle->suspension_length + vehicle->wheel_radius + 0.3f;
    for (std::size_t i = 0; i < 2; ++i) {
        const glm::vec3 attach = pose.transform_point(vehicle->wheels[first + i]);
        const auto ground = game().physics().raycast(attach, -up, reach, &vehicle->entity());
        if (!ground) continue;
        t.dust_owed[i] += per_wheel;
        // Above the ground by about a sprite's half at birth: a sprite that reaches into the
        // ground is cut off along it.
        d->emit_at(take_whole(t.dust_owed[i]), ground->point + up * 0.3f, up - forward * 0.5f);
    }
}

void VehicleEffects::check(SceneCheck& report) const {
    if (!std::isfinite(dust_rate) || dust_rate < 0.0f) report.error("/dust_rate", "dust_rate is at least 0");
    if (!std::isfinite(exhaust_rate) || exhaust_rate < 0.0f) report.error("/exhaust_rate", "exhaust_rate is at least 0");
    if (!std::isfinite(impact_speed) || impact_speed <= 0.0f) report.error("/impact_speed", "impact_speed is above 0");
    if (impact_sparks < 0) report.error("/impact_sparks", "impact_sparks is at least 0");
}

void VehicleEffects::describe(Describe<VehicleEffects>& d) {
    d.field<&VehicleEffects::dust>("dust");
    d.field<&VehicleEffects::exhaust>("exhaust");
    d.field<&VehicleEffects::sparks>("sparks");
    d.field<&VehicleEffects::dust_rate>("dust_rate");
    d.field<&VehicleEffects::exhaust_rate>("exhaust_rate");
    d.field<&VehicleEffects::impact_speed>("impact_speed");
    d.field<&VehicleEffects::impact_sparks>("impact_sparks");
}

}  // namespace rb
