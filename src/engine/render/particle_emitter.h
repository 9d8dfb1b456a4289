#pragma once
// A pool of short-lived sprites (dust, smoke, sparks, spray) born at its entity's emission point:
// on a rate per second and per metre the point moves, or in bursts that code and scenarios ask
// for. Each particle flies from its start speed under gravity and drag, and its size and colour
// run from their start to their end value over its life. The pool never grows past `capacity`,
// so a step allocates nothing. Its random numbers come from its own generator, seeded from the
// game's when it wakes without drawing from it, so particles replay with a recording and never
// change the game's state. Scene data only: the desktop front end draws them.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/registry.h"
#include "engine/rng.h"

namespace rb {

class ParticleEmitter : public Component {
public:
    struct Particle {
        glm::vec3 position;  // [m] in the world, or in the entity's own space when not world_space
        glm::vec3 velocity;  // [m/s] in the same space
        float age;           // [s]
        float life;          // [s, > 0]
    };

    static constexpr int max_capacity = 4096;

    int capacity = 64;             // [1, max_capacity] particles alive at once; read when it wakes
    bool emitting = true;          // the rates run; bursts work either way
    float rate = 0.0f;             // [particles / s, >= 0]
    float rate_per_metre = 0.0f;   // [particles / m, >= 0] the emission point moved
    int burst_on_enable = 0;       // [>= 0] a burst of this many each time it is switched on
    glm::vec2 lifetime{1.0f, 1.0f};  // [s] the shortest and longest life, 0 < min <= max
    glm::vec2 speed{1.0f, 2.0f};     // [m/s] the slowest and fastest start, 0 <= min <= max
    glm::vec3 direction{0.0f, 1.0f, 0.0f};  // [local] the middle of the cone they leave along
    float spread = 20.0f;          // [degrees, 0...180] the cone's half angle; 180: every way
    glm::vec3 offset{0.0f};        // [m, local] the emission point
    float radius = 0.0f;           // [m, >= 0] they start anywhere within this ball around it
    glm::vec2 size{0.3f, 0.6f};    // [m, >= 0] across at birth and at death
    glm::vec4 color_start{1.0f};
    glm::vec4 color_end{1.0f, 1.0f, 1.0f, 0.0f};
    glm::vec3 gravity{0.0f};       // [m/s², world] (smoke rises: a positive y)
    float drag = 0.0f;             // [1/s, >= 0] the share of speed lost per second
    bool world_space = true;       // false: they move with the entity
    bool additive = false;         // drawn by adding light (fire, sparks) rather than blending
    bool minor = false;            // dropped altogether at the lowest graphics quality

    // The graphics quality every emitter of the game follows: 0 low (a quarter of the
    // particles, minor emitters none), 1 medium (half), 2 high (all). False, with no change,
    // for any other value.
    static bool set_quality(int level);
    static int quality() { return quality_; }
    // The share of a count that the quality keeps for this emitter.
    float quality_share() const;

    // Emits `count` (scaled by the quality) at the emission point, along the cone.
    void burst(std::int32_t count);
    // Emits `count` (scaled by the quality) at a world point, in a cone around a world
    // direction (`spread` as above); for world-space emitters that serve a whole scene.
    void emit_at(std::int32_t count, const glm::vec3& world_point, const glm::vec3& world_direction);
    // Removes every particle at once.
    void clear();
    // Advances every particle by `dt` [s of game time] and emits on the rates. A step that is
    // not finite or not above zero does nothing. The frame's update calls it with the frame time.
    void step(float dt);

    std::int32_t live() const { return static_cast<std::int32_t>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Particles that found the pool full since it woke (they were not made).
    std::int64_t dropped() const { return dropped_; }
    // The size and colour at a share of life [0, 1].
    float size_at(float share) const;
    glm::vec4 color_at(float share) const;

    void wake() override;
    void on_enable() override;
    void update() override;
    void on_destroy() override;

    void check(SceneCheck& report);
    static void describe(Describe<ParticleEmitter>& d);
    static void reset_statics() {
        quality_ = 2;
        woken_ = 0;
    }

private:
    // One particle at `point` leaving around `axis` (unit), both in the pool's space, already
    // `age` seconds old; false when the pool is full.
    bool spawn(const glm::vec3& point, const glm::vec3& axis, float age);
    // `count` scaled by the quality.
    std::int32_t scaled(std::int32_t count);
    glm::vec3 emission_point() const;  // in the pool's space
    glm::vec3 emission_axis() const;   // unit, in the pool's space

    static int quality_;
    static std::uint64_t woken_;  // emitters woken in this game: each seeds apart

    std::vector<Particle> particles_;
    Rng rng_;
    glm::vec3 last_point_{0.0f};  // [world] the emission point at the last step
    bool has_last_point_ = false;
    float rate_carry_ = 0.0f;  // the part of a particle the rates owe
    std::int64_t dropped_ = 0;
    bool awake_ = false;
};

}  // namespace rb
