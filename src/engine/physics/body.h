#pragma once
// A rigid body. Its entity's world transform follows it after every physics step; moving the
// entity in code places the body there before the next step (awake, velocities kept). Its
// colliders are those on its entity and on descendants with no nearer Body. Its fields are
// written through its setters (or by a script, which tells the body after): each write reaches
// the world at once. The velocity fields are the world's: they read what it holds, after a
// step, an impulse, a constraint or a write.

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

    Body();
    ~Body() override;

    float get_mass() const { return mass_; }  // [kg, > 0 unless kinematic]
    void set_mass(float kg);
    // Moved only by its entity's transform; pushes dynamic bodies.
    bool is_kinematic() const { return kinematic_; }
    void set_kinematic(bool kinematic);
    bool get_use_gravity() const { return use_gravity_; }  // (0, -9.81, 0)
    void set_use_gravity(bool use);
    float get_drag() const { return drag_; }  // [1/s, >= 0] linear damping
    void set_drag(float per_second);
    float get_angular_drag() const { return angular_drag_; }  // [1/s, >= 0]
    void set_angular_drag(float per_second);
    std::int32_t get_constraints() const { return constraints_; }  // mask of Constraint bits
    void set_constraints(std::int32_t mask);
    glm::vec3 get_velocity() const { return velocity_; }  // [m/s, world]
    void set_velocity(const glm::vec3& world);
    glm::vec3 get_angular_velocity() const { return angular_velocity_; }  // [degrees/s, world]
    void set_angular_velocity(const glm::vec3& world_degrees);
    // The velocity in the entity's own axes [m/s].
    glm::vec3 local_velocity() const;
    void add_force(const glm::vec3& world, ForceMode mode = ForceMode::force);
    void add_relative_force(const glm::vec3& own_axes, ForceMode mode = ForceMode::force);
    void add_torque(const glm::vec3& world, ForceMode mode = ForceMode::force);
    void add_relative_torque(const glm::vec3& own_axes, ForceMode mode = ForceMode::force);
    // In the physics world now (active, enabled, not being removed).
    bool in_world() const { return slot_ >= 0; }

    // Fields of this body were written (by a setter, or by a script through its type): they
    // reach the world now.
    void fields_written();

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    void check(SceneCheck& report) const;
    static void describe(Describe<Body>& d);

    std::uint64_t serial() const { return serial_; }

private:
    friend class PhysicsWorld;

    float mass_ = 1.0f;
    bool kinematic_ = false;
    bool use_gravity_ = true;
    float drag_ = 0.0f;
    float angular_drag_ = 0.05f;
    std::int32_t constraints_ = 0;
    glm::vec3 velocity_{0.0f};
    glm::vec3 angular_velocity_{0.0f};
    std::uint64_t serial_;
    std::int32_t slot_ = -1;  // the world's record; -1 when out of the world
    bool leaving_ = false;     // its entity was asked to go: it stays out of the world
};

}  // namespace rb
