#include "engine/render/camera.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/scenes.h"

namespace rb {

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

namespace {

// The cameras on active entities, in hierarchy order, as of one generation of one scene set:
// finding them walks every entity, and the bars and the window ask each frame.
struct CameraList {
    const Scenes* scenes = nullptr;
    std::uint64_t generation = 0;
    std::vector<Ref<Camera>> cameras;
};

// Every camera, on or off, of the active entities in hierarchy order.
void collect_active(const std::vector<std::unique_ptr<Entity>>& level, std::vector<Ref<Camera>>& out) {
    for (const auto& e : level) {
        if (!e->active_in_scene()) continue;
        for (const auto& c : e->components())
            if (auto* camera = dynamic_cast<Camera*>(c.get())) out.emplace_back(camera);
        collect_active(e->children(), out);
    }
}

}  // namespace

Camera* active_camera(const Scenes& scenes) {
    static CameraList list;
    if (list.scenes != &scenes || list.generation != scenes.generation()) {
        list.scenes = &scenes;
        list.generation = scenes.generation();
        list.cameras.clear();
        collect_active(scenes.roots(), list.cameras);
    }
    // Switching a camera on or off leaves the generation as it is, and code may set depths at
    // any time: both are looked at on every call.
    Camera* best = nullptr;
    for (const Ref<Camera>& kept : list.cameras) {
        Camera* camera = kept.get();
        if (camera && camera->enabled() && (!best || camera->depth > best->depth)) best = camera;
    }
    return best;
}

}  // namespace rb
