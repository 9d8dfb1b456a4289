#include "engine/render/light.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/game.h"

namespace rb {

void Light::wake() { game().render_components().add(*this); }

void Light::on_destroy() { game().render_components().remove(*this); }

void Light::describe(Describe<Light>& d) {
    d.field<&Light::color>("color");
    d.field<&Light::intensity>("intensity");
    d.field<&Light::ambient>("ambient");
}

Light* active_light(const Scenes& scenes) {
    Light* found = nullptr;
    scenes.game().render_components().visit_lights(scenes, [&](Light& light) {
        found = &light;
        return false;
    });
    return found;
}

ShadowView fit_shadow(const glm::vec3& direction, const glm::vec3& eye, const glm::vec3& forward, float fov_degrees,
                      float aspect, float near_plane, float range, int resolution, float depth) {
    ShadowView out;
    glm::vec3 dir = glm::length(direction) > 1e-6f ? glm::normalize(direction) : glm::vec3(0, -1, 0);
    const glm::vec3 ahead = glm::length(forward) > 1e-6f ? glm::normalize(forward) : glm::vec3(0, 0, 1);
    range = std::max(range, near_plane + 0.1f);
    // The slice's sphere: its centre on the view axis, as far from the near and the far
    // corners; far corners are (range, range * t) off the axis, t the half-diagonal's slope.
    const float tan_v = std::tan(glm::radians(std::clamp(fov_degrees, 1.0f, 179.0f)) * 0.5f);
    const float t2 = tan_v * tan_v * (1.0f + std::max(aspect, 1e-4f) * std::max(aspect, 1e-4f));
    const float n = near_plane, f = range;
    const float along = std::clamp((f * f * (1 + t2) - n * n * (1 + t2)) / (2 * (f - n)), n, f);
    out.radius = std::sqrt((f - along) * (f - along) + f * f * t2);
    out.centre = eye + ahead * along;

    // Any up that is not along the light will do; the square is turned with the light alone.
    const glm::vec3 light_up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 view = glm::lookAtLH(glm::vec3(0.0f), dir, light_up);
    // Snap the centre, in the light's axes, to the texel grid.
    const float texel = 2.0f * out.radius / static_cast<float>(std::max(resolution, 1));
    glm::vec3 c = glm::vec3(view * glm::vec4(out.centre, 1.0f));
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const float back = out.radius + std::max(depth, 0.0f);
    const glm::mat4 proj = glm::orthoLH_NO(c.x - out.radius, c.x + out.radius, c.y - out.radius, c.y + out.radius, c.z - back,
                                           c.z + out.radius);
    out.view_proj = proj * view;
    return out;
}

}  // namespace rb
