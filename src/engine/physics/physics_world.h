#pragma once
// The physics world of a game (on Bullet; no Bullet type shows here). Bodies and colliders
// join it when their entity is active and they are enabled, and leave it when switched off or
// removed. One step: entities moved in code carry their bodies, Bullet steps once, entities
// follow their bodies, then the contacts of the step are reported, then bodies that fell out
// of the world are switched off (see step()). While it steps, before the reports, the world
// takes no outside call: one made then is refused with one warning.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace rb {

class Body;
class Collider;
class Entity;
class Log;

struct RayHit {
    Collider* collider;
    glm::vec3 point;   // [m, world]
    glm::vec3 normal;  // unit, world
    float distance;    // [m] from the ray's origin
};

// A body the last step moved: its entity's world pose before the step and after it, and the
// entity's transform version after it (a move in code since then makes it larger). The entity
// is kept as its address alone, to be compared, never followed: it may be gone since.
struct SteppedPose {
    std::uintptr_t entity;
    glm::vec3 position_before, position_after;
    glm::quat rotation_before, rotation_after;
    std::uint64_t version;
};

class PhysicsWorld {
public:
    static constexpr float gravity = -9.81f;  // [m/s^2] along y
    static constexpr float fall_limit = -1000.0f;  // [m] a body below it is switched off

    explicit PhysicsWorld(Log& log);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The closest solid collider along the ray within `max_distance` [m]; triggers are not hit,
    // nor the colliders of `ignore` and its descendants when given. `direction` need not be unit.
    // Bodies stand where the last step left them (or where they joined the world since).
    std::optional<RayHit> raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
                                  const Entity* ignore = nullptr) const;
    // The same for a sphere of `radius` [m] swept from `origin`: the first solid collider it
    // touches; `distance` is how far its centre went, `point` where it touched. Bullet's sweep
    // stops a little short of the surface (up to a few centimetres at an edge).
    std::optional<RayHit> sphere_cast(const glm::vec3& origin, const glm::vec3& direction, float radius, float max_distance,
                                      const Entity* ignore = nullptr) const;
    // World-space triangles of every enabled solid collider on `root` and its active
    // descendants, appended (boxes as 12 triangles, spheres and capsules as coarse meshes,
    // mesh colliders as their mesh).
    void solid_triangles(const Entity& root, std::vector<glm::vec3>& vertices, std::vector<int>& indices) const;

    // The bodies the last step moved (awake, dynamic, still in the world), for drawing them
    // between their poses; the list is rewritten by every step.
    const std::vector<SteppedPose>& last_step() const;

    // One fixed step of `dt` [s]: then contact reports, before the next step; then the
    // entities of bodies that fell out of the world are switched off, each with one warning.
    void step(float dt);
    // A removal was asked for: the tree's bodies and colliders leave the world at once, the
    // other sides of their trigger overlaps are told.
    void entity_leaving(Entity& entity);
    // While held, exits that departures cause wait; release tells them (to the sides still in the
    // world). A scene closing takes all its entities out first, so they hear nothing of each other.
    void hold_reports();
    void release_reports();

    // How many bodies and colliders are in the world (tests, benchmarks).
    std::size_t body_count() const;
    std::size_t collider_count() const;

    // --- for Body and the colliders ---
    void body_enabled(Body& body);
    void body_disabled(Body& body);
    void collider_enabled(Collider& collider);
    void collider_disabled(Collider& collider);
    // Puts waiting bodies and colliders into the world now (a body's operations need it there).
    void flush();
    // An impulse changes the velocity fields at once; a force acts over the next step.
    void apply_force(Body& body, const glm::vec3& world, bool torque, bool impulse);
    // The body's fields were written (by its setters, or by a script through its type's
    // fields): what changed reaches its rigid body now, and its velocity fields read back as
    // the world holds them.
    void write_fields(Body& body);
    // The body's constraints apply again, holding the coordinates it has now.
    void write_constraints(Body& body);

    struct Impl;

private:
    friend class RaycastWheels;
    class Membership;
    class Shapes;
    class Sync;
    class Contacts;

    std::unique_ptr<Impl> impl_;
};

}  // namespace rb
