#pragma once
// A directional light shining along its entity's forward, with the scene's ambient light.

#include <glm/vec4.hpp>

#include "engine/registry.h"

namespace rb {

class Scenes;

class Light : public Component {
public:
    glm::vec4 color{1.0f};
    float intensity = 1.0f;
    // The light that reaches every surface whatever its facing, as a share of `color`.
    float ambient = 0.35f;

    // Registered for drawing while it lives (see RenderComponents).
    void wake() override;
    void on_destroy() override;

    static void describe(Describe<Light>& d);
};

// The light that lights the frame: the first enabled Light on an active entity in hierarchy
// order; null when there is none.
Light* active_light(const Scenes& scenes);

}  // namespace rb
