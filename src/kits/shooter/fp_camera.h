#pragma once
// The first-person view, on the player's view entity beside a Camera. Its rendering field of
// view goes to the Camera every frame; the shake sways the view about the player's aim.

#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class Camera;

class FPCamera : public Component {
public:
    float render_fov = 60.0f;               // [degrees] vertical
    float shake_speed = 0.0f;               // sway cycles per second
    glm::vec3 shake_amplitude{0.0f};        // [degrees] of sway about x, y, z

    // When it first wakes: the Camera beside it (none: the view keeps its own field of view,
    // one warning).
    void wake() override;
    // Every frame, after the player looked: the field of view, the aim and the sway.
    void late_update() override;

    // The aim up (negative) or down [degrees], set by the player.
    float pitch() const { return pitch_; }
    void set_pitch(float degrees) { pitch_ = degrees; }
    Camera* camera() const;

    static void describe(Describe<FPCamera>& d);

private:
    Ref<Camera> camera_;
    float pitch_ = 0.0f;
    float shake_phase_ = 0.0f;  // [cycles]
};

}  // namespace rb
