/*
 * Turns overlaps with the water's trigger into particles. Entering gives one fixed burst, while
 * staying adds a little spray at each physics step, in proportion to horizontal speed. The
 * fraction carried between steps is one value shared by all bodies in the water. Without an
 * emitter, or for a collider without a body, nothing is emitted.
 */
#include "game/fx/WaterSplash.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/clock.h"
#include "engine/entity.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_emitter.h"
#include "engine/transform.h"

namespace rb {

namespace {

// Where `other` meets the water: under its entity, at the surface's height.
glm::vec3 on_surface(const Transform& water, float surface, const Collider& other) {
    glm::vec3 at = other.entity().transform().position();
    // Only the height comes from the water: it is taken above the water entity's origin, so a
    // tilted surface gives the same height everywhere.
    at.y = water.transform_point(glm::vec3(0.0f, surface, 0.0f)).y;
    return at;
}

const Body* body_of(const Collider& other) { return other.body(); }

}  // namespace

void WaterSplash::trigger_enter(Collider& other) {
    ParticleEmitter* e = splash.get();
    if (!e || !body_of(other)) return;
    e->emit_at(splash_count, on_surface(transform(), surface, other), glm::vec3(0, 1, 0));
}

void WaterSplash::trigger_stay(Collider& other) {
    ParticleEmitter* e = splash.get();
    const Body* body = body_of(other);
    if (!e || !body) return;
    const glm::vec3 v = body->get_velocity();
    const float speed = glm::length(glm::vec2(v.x, v.z));
    // Slow drift leaves no spray, and the limit also keeps a zero vector from being normalized
    // below. Written negated, the test rejects NaN too.
    if (!(speed > 1.0f)) return;
    // Whole particles are emitted and the fraction waits: at 5 m/s and rate 6 a step of 0.02 s
    // owes 0.6, so the first step emits none and the second, at 1.2, emits one and keeps 0.2.
    spray_owed_ += spray_rate * speed * Clock::fixed_step;
    const float whole = std::floor(std::min(spray_owed_, 1000.0f));
    // Debt above the cap is dropped, not saved up: 1500 owed emits 1000 and keeps 1.
    spray_owed_ = std::min(spray_owed_ - whole, 1.0f);
    // Thrown up and back from the body's way through the water.
    const glm::vec3 back = -glm::normalize(glm::vec3(v.x, 0.0f, v.z));
    e->emit_at(static_cast<int>(whole), on_surface(transform(), surface, other), glm::vec3(0, 1.5f, 0) + back);
}

void WaterSplash::check(SceneCheck& report) const {
    if (splash_count < 0) report.error("/splash_count", "splash_count is at least 0");
    if (!std::isfinite(spray_rate) || spray_rate < 0.0f) report.error("/spray_rate", "spray_rate is at least 0");
    if (!std::isfinite(surface)) report.error("/surface", "surface is a height in metres");
}

void WaterSplash::describe(Describe<WaterSplash>& d) {
    d.field<&WaterSplash::splash>("splash");
    d.field<&WaterSplash::surface>("surface");
    d.field<&WaterSplash::splash_count>("splash_count");
    d.field<&WaterSplash::spray_rate>("spray_rate");
}

}  // namespace rb
