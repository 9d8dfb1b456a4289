/*
 * Projects a point's ground offset onto the forward and right directions to get map coordinates;
 * height plays no part.
 */
#include "engine/ui/mini_map.h"

#include <glm/geometric.hpp>

namespace rb {

glm::vec2 MiniMap::place(const glm::vec3& middle, const glm::vec3& forward, const glm::vec3& point) const {
    glm::vec2 ahead(forward.x, forward.z);
    const float length = glm::length(ahead);
    ahead = length > 1e-6f ? ahead / length : glm::vec2(0.0f, 1.0f);
    // +x is to the right of +z seen from above.
    const glm::vec2 right(ahead.y, -ahead.x);
    const glm::vec2 offset(point.x - middle.x, point.z - middle.z);
    const float scale = range > 0.0f ? 1.0f / range : 0.0f;
    // With `range` 80 and forward +z, a point 40 to +x and 80 ahead gives (0.5, -1). A `range` of
    // 0 has scale 0, so the point lands in the middle.
    return {glm::dot(offset, right) * scale, -glm::dot(offset, ahead) * scale};
}

void MiniMap::describe(Describe<MiniMap>& d) {
    d.field<&MiniMap::centre>("centre");
    d.field<&MiniMap::centre_tag>("centre_tag");
    d.field<&MiniMap::target>("target");
    d.field<&MiniMap::marker_tag>("marker_tag");
    d.field<&MiniMap::range>("range");
}

}  // namespace rb
