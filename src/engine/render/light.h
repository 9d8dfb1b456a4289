#pragma once
// A directional light shining along its entity's forward, with the scene's ambient light.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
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

// The view and projection of a light shining along `direction` whose shadow map of `resolution`
// texels covers what a camera at `eye`, looking along `forward`, sees from its near
// plane to `range` metres. The covered square is the sphere around that slice of the view, so it
// keeps its size as the camera turns, and it moves in whole texels, so shadow edges do not
// crawl as the camera moves. `depth` metres toward the light are kept for casters above it.
struct ShadowView {
    glm::mat4 view_proj{1.0f};
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};
ShadowView fit_shadow(const glm::vec3& direction, const glm::vec3& eye, const glm::vec3& forward, float fov_degrees,
                      float aspect, float near_plane, float range, int resolution, float depth);

}  // namespace rb
