#include "engine/render/camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/render/render_components.h"
#include "engine/scenes.h"

namespace rb {

void Camera::wake() { game().render_components().add(*this); }

void Camera::on_destroy() { game().render_components().remove(*this); }

glm::mat4 Camera::view_matrix() const {
    // The engine's axes are left-handed (+x right, +y up, +z forward), so the view and the
    // projection are the left-handed ones: +x stays on the right of the picture.
    // Drawn where it is drawn this frame (see DrawnPoses), which a follow camera places.
    const DrawnPoses::Pose drawn = game().drawn_poses().pose(transform());
    const glm::vec3 eye = drawn.position;
    return glm::lookAtLH(eye, eye + drawn.rotation * glm::vec3(0, 0, 1), drawn.rotation * glm::vec3(0, 1, 0));
}

glm::mat4 Camera::projection_matrix(float aspect) const {
    const float near_plane = std::max(near, 1e-4f);
    const float far_plane = std::max(far, near_plane * 2.0f);
    const float vertical = std::clamp(fov, 1.0f, 179.0f);
    return glm::perspectiveLH_NO(glm::radians(vertical), std::max(aspect, 1e-4f), near_plane, far_plane);
}

void Camera::describe(Describe<Camera>& d) {
    d.field<&Camera::fov>("fov");
    d.field<&Camera::near>("near");
    d.field<&Camera::far>("far");
    d.field<&Camera::depth>("depth");
    d.field<&Camera::background>("background");
    d.field<&Camera::fog>("fog");
    d.field<&Camera::fog_start>("fog_start");
}

Camera* active_camera(const Scenes& scenes) { return scenes.game().render_components().active_camera(scenes); }

}  // namespace rb
