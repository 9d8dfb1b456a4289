#pragma once
// A raycast vehicle on its entity's Body: one ray per wheel holds the chassis on its
// suspension; the motor pushes, the brakes hold and the first two wheels steer. It reads the
// axes "Vertical" (forward; negative brakes while rolling forward, then reverses) and
// "Horizontal" (steer right), only while `controls` is active in the scene (no `controls`:
// always). The wheel models are placed at the wheels after the frame's physics steps.

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class Entity;
class RaycastWheels;

class Vehicle : public Component {
public:
    float motor_force = 2500.0f;   // [N] in all, shared by the wheels
    float brake_force = 4000.0f;   // [N] in all
    float max_steer = 30.0f;       // [degrees]
    float max_speed = 30.0f;       // [m/s] the motor pushes no faster
    float wheel_radius = 0.4f;     // [m, > 0]
    float suspension_length = 0.3f;  // [m, > 0] at rest
    std::vector<glm::vec3> wheels;         // [m, local] attachment points; the first two steer
    std::vector<Ref<Entity>> wheel_models;  // placed at the wheels, in the same order; optional
    Ref<Entity> controls;

    Vehicle();
    ~Vehicle() override;

    // [m/s] along the vehicle's forward, negative when reversing.
    float forward_speed() const;
    // Whether input drives it now.
    bool takes_input() const;

    void physics_step() override;
    void late_update() override;
    void on_disable() override;
    void on_destroy() override;

    void check(SceneCheck& report) const;
    static void describe(Describe<Vehicle>& d);

private:
    void release_rig();
    bool ensure_rig();

    std::unique_ptr<RaycastWheels> rig_;
};

}  // namespace rb
