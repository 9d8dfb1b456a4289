#pragma once
// A view of the scene. The active, enabled camera of the highest depth draws the frame.

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/registry.h"

namespace rb {

class Scenes;

class Camera : public Component {
public:
    float fov = 60.0f;  // vertical, degrees
    float near = 0.1f;  // m
    float far = 2000.0f;  // m
    float depth = 0.0f;
    glm::vec4 background{0.53f, 0.72f, 0.92f, 1.0f};
    // Fog blends toward `background` from `fog_start` metres to the far plane; off when false.
    bool fog = true;
    float fog_start = 150.0f;

    // Joins its game's render components when it wakes, leaves them when destroyed.
    void wake() override;
    void on_destroy() override;

    glm::mat4 view_matrix() const;
    glm::mat4 projection_matrix(float aspect) const;

    static void describe(Describe<Camera>& d);
};

// The camera that draws the frame: the enabled Camera on an active entity with the highest
// depth, the first in hierarchy order among equals; null when there is none.
Camera* active_camera(const Scenes& scenes);

}  // namespace rb
