#pragma once
// A chase camera: keeps its entity (a camera's) behind and above `target`, looking at it, with
// weight. Position and aim ride critically damped springs that settle alike at any frame rate;
// the aim leads into turns; the Camera's field of view widens with speed; a sphere swept from
// the target pulls it in at once in front of a wall or the ground and lets it out slowly. Runs in
// late_update, after the frame's physics steps. It keeps two rigs: the one that places the
// entity follows the target's pose as the steps leave it (game state, the same at any display
// rate), the other follows the pose the target is drawn at and places the drawn camera, so the
// picture moves as smoothly as the target is drawn. The first frame, a switch of target, a
// switch on and a jump of the target place both at once.

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class Entity;

class FollowCamera : public Component {
public:
    Ref<Entity> target;
    float distance = 6.0f;  // [m] behind the target, along its level forward
    float height = 2.5f;    // [m] above it
    float damping = 5.0f;   // [1/s] the position spring's rate; 0 follows at once
    // [s] at an even speed it trails by this long's travel beyond `distance`; speeding up,
    // slowing down and turning it lags and catches up by the spring.
    float trail = 0.1f;
    float aim_damping = 10.0f;  // [1/s] the aim's spring; 0 aims at the target at once
    // The aim leads sideways into a turn by where the target will be after `turn_lead` seconds
    // on its arc (speed x yaw rate x turn_lead^2 / 2), at most `turn_lead_max` metres.
    float turn_lead = 0.8f;      // [s]; 0 aims at the target
    float turn_lead_max = 3.0f;  // [m]
    // The entity's Camera's field of view goes from the scene's at rest to `fov_fast` at
    // `fov_speed` and above; `fov_fast` 0 leaves it alone.
    float fov_fast = 75.0f;  // [degrees]
    float fov_speed = 40.0f;  // [m/s, > 0]
    float bank = 0.0f;  // [0, 1] the share of the target's roll the view leans with (a flyer's chase)
    // The radius of the sphere swept from the target to the camera (its own body's colliders
    // aside): the camera stays that far from what it meets; 0: none, it may pass through walls.
    float clip_radius = 0.3f;      // [m]
    float clip_ease_out = 1.5f;    // [1/s] the rate it moves back out once clear
    float snap_distance = 25.0f;   // [m] a target that moves farther in one frame is met at once

    void on_enable() override;
    void late_update() override;

    static void describe(Describe<FollowCamera>& d);

private:
    // Springs' state for one view: where the camera stands and where it looks.
    struct Rig {
        glm::vec3 position{0.0f}, velocity{0.0f}, goal{0.0f};
        glm::vec3 aim{0.0f}, aim_velocity{0.0f}, aim_goal{0.0f};
        glm::vec3 up{0.0f, 1.0f, 0.0f};
    };
    // What a rig aims for from one pose of the target.
    struct Wanted {
        glm::vec3 position, aim, up, pivot;  // the pivot: where the swept sphere starts
    };

    Wanted wanted(const glm::vec3& anchor, const glm::quat& rotation, float forward_speed, float yaw_rate) const;
    void step(Rig& rig, const Wanted& w, float dt) const;
    static void settle(Rig& rig, const Wanted& w);
    // The rig's position held `pulled_` closer to the pivot (at least 0.3 m from it).
    glm::vec3 held(const Rig& rig, const Wanted& w) const;
    // How far in the swept sphere wants the camera: 0 when the way is clear.
    float needed_pull(const Rig& rig, const Wanted& w, const Entity& own) const;

    Rig state_, drawn_;
    float pulled_ = 0.0f;  // [m] how much closer than its rig the camera is held
    float rest_fov_ = 60.0f;
    bool rest_fov_known_ = false;
    bool placed_ = false;
    std::uintptr_t followed_ = 0;  // the target's address when last placed, compared only
    glm::vec3 last_anchor_{0.0f};
};

}  // namespace rb
