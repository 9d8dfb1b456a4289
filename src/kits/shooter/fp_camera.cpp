/*
 * Builds the view's local rotation afresh each frame from the player's pitch plus a periodic sway,
 * and passes the field of view to the Camera found at wake. Turning left and right is not handled
 * here; FPPlayer turns its body for that.
 */
#include "kits/shooter/fp_camera.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/game.h"
#include "engine/render/camera.h"

namespace rb {

void FPCamera::wake() {
    camera_ = entity().get_component<Camera>();
    if (!camera_) game().log().warning("FPCamera on " + entity().name() + " has no Camera beside it");
}

void FPCamera::late_update() {
    if (Camera* cam = camera_.get()) cam->fov = render_fov;
    shake_phase_ = std::fmod(shake_phase_ + shake_speed * game().clock().dt(), 1.0f);
    // Each axis sways at its own rate so the motion does not trace a line.
    const float a = shake_phase_ * glm::two_pi<float>();
    // Whole multiples of the angle meet again when the phase wraps from 1 to 0, so the sway does
    // not jump. At phase 0.25 the three sines are 1, 0 and -1.
    const glm::vec3 sway(shake_amplitude.x * std::sin(a), shake_amplitude.y * std::sin(2.0f * a),
                         shake_amplitude.z * std::sin(3.0f * a));
    transform().set_local_rotation(Transform::euler_to_quat(glm::vec3(pitch_, 0.0f, 0.0f) + sway));
}

void FPCamera::describe(Describe<FPCamera>& d) {
    d.field<&FPCamera::render_fov>("render_fov");
    d.field<&FPCamera::shake_speed>("shake_speed");
    d.field<&FPCamera::shake_amplitude>("shake_amplitude");
}

Camera* FPCamera::camera() const { return camera_.get(); }

}  // namespace rb
