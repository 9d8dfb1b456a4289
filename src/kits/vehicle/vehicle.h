#pragma once
// A raycast vehicle on its entity's Body: one ray per wheel holds the chassis on its
// suspension; the motor pushes, the brakes hold and the first two wheels steer. It reads the
// axes "Vertical" (forward; negative brakes while rolling forward, then reverses) and
// "Horizontal" (steer right), only while `controls` is active in the scene (no `controls`:
// always). The wheel models are placed at the wheels after the frame's physics steps.
//
// The motor turns through an automatic gearbox: each gear spans a band of speeds, the last gear
// reaching max_speed at full revs, and the motor's push in a gear follows the torque curve over
// the revs. Tyres grip up to `grip` and keep only `slide_grip` of it once they slide, so a car
// pushed through a turn drifts until it slows; the grip of each tyre grows with the load on it,
// which moves to the front under braking (the nose dips) and to the outside in a turn, where an
// anti-roll bar on each pair of wheels keeps the body from leaning over.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class Body;
class Entity;
class RaycastWheels;

class Vehicle : public Component {
public:
    float motor_force = 2500.0f;   // [N] in all, shared by the wheels
    float brake_force = 4000.0f;   // [N] in all
    float max_steer = 30.0f;       // [degrees]
    float max_speed = 30.0f;       // [m/s] the motor pushes no faster
    float reverse_speed = 8.0f;    // [m/s, >= 0] ... and no faster backward (nor above max_speed)
    float wheel_radius = 0.4f;     // [m, > 0]
    float suspension_length = 0.3f;  // [m, > 0] at rest
    std::vector<glm::vec3> wheels;         // [m, local] attachment points; the first two steer
                                           // and each two in turn (left, right) share an axle
    std::vector<Ref<Entity>> wheel_models;  // placed at the wheels, in the same order; optional
    Ref<Entity> controls;
    // Gear ratios, the first gear's first (> 0, falling): a gear's push is motor_force x its
    // ratio / the first's x the torque curve; the last gear reaches max_speed at full revs.
    std::vector<float> gears{3.0f, 2.0f, 1.45f, 1.15f, 1.0f};
    // The motor's push as a share of its most (>= 0) over the revs, from none to full, evenly spaced.
    std::vector<float> torque_curve{0.75f, 0.9f, 1.0f, 0.95f, 0.8f};
    float shift_up = 0.92f;    // [revs, 0..1] the gearbox takes the next gear above these revs
    float shift_down = 0.7f;   // [revs] ... and the previous one when its revs would fall below these
    float grip = 4.0f;         // [> 0] how hard a tyre may be pushed before it slides
    float slide_grip = 0.75f;  // [0..1] the share of its grip a sliding tyre keeps
    float rear_grip = 1.0f;    // [> 0] the grip of the wheels after the first two, as a share of theirs
    std::string drive = "all";  // the wheels the motor turns: "all", "front" (the first two), "rear" (the others)
    float anti_roll = 12.0f;   // [N/m per kg, >= 0] the anti-roll bars' stiffness, per unit of chassis mass
    float air_drag = 0.0003f;  // [1/m, >= 0] slowing of air: air_drag x speed^2 [m/s^2]
    float engine_braking = 0.04f;  // [0..1] the share of brake_force that holds a car whose pedals are up
    float high_speed_steer = 0.45f;  // [0..1] the share of max_steer left at max_speed
    // [m, >= 0] how high the mass sits over the ground: speeding up, braking and turning lean
    // the body by this lever (the nose dips under braking) and load the wheels it leans onto.
    float centre_height = 0.5f;

    Vehicle();
    ~Vehicle() override;

    // [m/s] along the vehicle's forward, negative when reversing.
    float forward_speed() const;
    // Whether input drives it now.
    bool takes_input() const;
    // The gear in use, 1 for the first; and the motor's revs in it [0 idle .. 1 full], after the
    // last physics step.
    int gear() const { return gear_ + 1; }
    float revs() const { return revs_; }
    // [0..1] how much its tyres slide: 0 all hold, 1 one slides freely (after the last step).
    float slip() const { return slip_; }

    void physics_step() override;
    void late_update() override;
    void on_disable() override;
    void on_destroy() override;

    void check(SceneCheck& report) const;
    static void describe(Describe<Vehicle>& d);

private:
    void release_rig();
    bool ensure_rig();

    // The motor's push [N] in the current gear at `speed`, after choosing the gear for it.
    float motor_push(float speed);
    // The anti-roll bars' torque on the chassis, and each wheel's grip from how it met the ground.
    void hold_tyres(RaycastWheels& v);
    // The lean of the body from its acceleration at `speed`, about its own axes.
    void lean(Body& body, float speed);

    std::unique_ptr<RaycastWheels> rig_;
    int gear_ = 0;
    float revs_ = 0.0f;
    float slip_ = 0.0f;
    float last_speed_ = 0.0f;  // [m/s] forward, at the previous step
    bool has_last_speed_ = false;
};

}  // namespace rb
