#pragma once
// The wheels of a raycast vehicle on a Body: one suspension ray per wheel down the chassis' -y,
// which meets the closest solid collider that is no part of the body itself (triggers are not
// met). They step with the world from when they are made until the body leaves it; then
// attached() is false and they must be made again (the body comes back as a new rigid body).
// For the kits that drive a vehicle; no Bullet type shows here.

#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace rb {

class Body;
class PhysicsWorld;

struct WheelTuning {
    float stiffness = 20.0f;     // per unit of chassis mass [1/s^2]
    float compression = 2.7f;    // damping of a compressing spring
    float damping = 4.5f;        // damping of an extending spring
    float friction_slip = 4.0f;  // grip before a wheel slides
    float max_travel = 0.3f;     // [m] of a spring
    float max_force = 6000.0f;   // [N] of a spring
};

struct WheelSpec {
    glm::vec3 point{0.0f};  // [m, chassis] where the spring is attached
    float rest_length = 0.3f;  // [m] of the unloaded spring
    float radius = 0.4f;       // [m]
    bool steers = false;
    float roll_influence = 0.1f;  // how much of a side force rolls the chassis (0..1)
};

// What a wheel met in the last step.
struct WheelContact {
    bool touching = false;  // its ray met the ground
    float compression = 0.0f;  // [m] its spring is shorter than unloaded
    float load = 0.0f;         // [N] its spring's push on the chassis
    float grip = 1.0f;         // 1 while its tyre holds; below 1 the share of the push the ground took (it slides)
};

struct WheelPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class RaycastWheels {
public:
    // The wheels on `body`, which must be in the world (else attached() is false at once).
    RaycastWheels(PhysicsWorld& world, const Body& body, const WheelTuning& tuning, const std::vector<WheelSpec>& wheels);
    ~RaycastWheels();
    RaycastWheels(const RaycastWheels&) = delete;
    RaycastWheels& operator=(const RaycastWheels&) = delete;

    // Stepping with the body's rigid body.
    bool attached() const;
    int count() const;
    // For the next steps: the motor's force [N] on the wheel, its brake (the largest impulse
    // [N s] its rolling friction may take in one step), and, for a wheel that steers, its angle
    // [radians].
    void drive(int wheel, float engine_force, float brake, float steering);
    // From the next step: how much the wheel's tyre may take before it slides (friction_slip).
    void set_grip(int wheel, float friction_slip);
    // The wheel's contact after the last step.
    WheelContact contact(int wheel) const;
    // The chassis' velocity [m/s, world] along its forward (+z) axis, as the world holds it.
    float forward_speed() const;
    // Keeps the chassis awake (a motor or brake at work).
    void wake();
    // The wheel's pose after the last step: in the world, and relative to the chassis.
    WheelPose world_pose(int wheel);
    WheelPose chassis_pose(int wheel);

private:
    struct Rig;
    std::unique_ptr<Rig> rig_;
};

}  // namespace rb
