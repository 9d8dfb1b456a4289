#pragma once
// A rigid body. Its entity's world transform follows it after every physics step; moving the
// entity in code places the body there before the next step (awake, velocities kept). Its
// colliders are those on its entity and on descendants with no nearer Body.

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class PhysicsWorld;

enum class ForceMode {
    force,    // a continuous force [N] (torque [N m]) over one physics step
    impulse,  // at once [N s] ([N m s])
};

class Body : public Component {
public:
    using ForceMode = rb::ForceMode;

    // Bits of `constraints`: a set bit zeroes that velocity and keeps the coordinate (world axes).
    enum Constraint : std::int32_t {
        freeze_position_x = 1,
        freeze_position_y = 2,
        freeze_position_z = 4,
        freeze_rotation_x = 8,
        freeze_rotation_y = 16,
        freeze_rotation_z = 32,
        freeze_all = 63,
    };

    float mass = 1.0f;             // [kg, > 0 unless kinematic]
    bool kinematic = false;        // moved only by its entity's transform; pushes dynamic bodies
    bool use_gravity = true;       // (0, -9.81, 0)
    float drag = 0.0f;             // [1/s, >= 0] linear damping
    float angular_drag = 0.05f;    // [1/s, >= 0]
    std::int32_t constraints = 0;  // mask of Constraint bits
    glm::vec3 velocity{0.0f};          // [m/s, world]
    glm::vec3 angular_velocity{0.0f};  // [degrees/s, world]

    Body();
    ~Body() override;

    std::int32_t get_constraints() const { return constraints; }
    void set_constraints(std::int32_t mask);
    glm::vec3 get_velocity() const;
    void set_velocity(const glm::vec3& world);
    glm::vec3 get_angular_velocity() const;
    void set_angular_velocity(const glm::vec3& world_degrees);
    // The velocity in the entity's own axes [m/s].
    glm::vec3 local_velocity() const;
    void add_force(const glm::vec3& world, ForceMode mode = ForceMode::force);
    void add_relative_force(const glm::vec3& own_axes, ForceMode mode = ForceMode::force);
    void add_torque(const glm::vec3& world, ForceMode mode = ForceMode::force);
    void add_relative_torque(const glm::vec3& own_axes, ForceMode mode = ForceMode::force);
    float get_mass() const { return mass; }
    // In the physics world now (active, enabled, not being removed).
    bool in_world() const { return slot_ >= 0; }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    void check(SceneCheck& report) const;
    static void describe(Describe<Body>& d);

    std::uint64_t serial() const { return serial_; }

private:
    friend class PhysicsWorld;
    std::uint64_t serial_;
    std::int32_t slot_ = -1;  // the world's record; -1 when out of the world
    bool leaving_ = false;     // its entity was asked to go: it stays out of the world
};

}  // namespace rb
