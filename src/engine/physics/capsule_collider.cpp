/*
 * Builds the capsule's world-space triangles at the size the physics shape uses, and checks and
 * describes its fields.
 */
#include "engine/physics/capsule_collider.h"

#include <algorithm>

#include "engine/entity.h"
#include "engine/physics/primitive_mesh.h"

namespace rb {

void CapsuleCollider::world_triangles(std::vector<glm::vec3>& out_vertices, std::vector<int>& out_indices) const {
    const glm::vec3 s = world_scale();
    // A capsule stays round, so the larger of the x and z scales wins.
    const float r = radius * std::max(s.x, s.z);
    // Radius 0.5 and height 2 give 0.5; with x scaled by 2 the radius is 1 and this drops to 0, a
    // sphere.
    const float half_line = std::max(0.0f, height * s.y * 0.5f - r);
    const glm::vec3 c = transform().transform_point(center);
    const glm::quat q = transform().rotation();
    const std::size_t first = out_vertices.size();
    append_capsule(r, half_line, out_vertices, out_indices);
    // Only turned and moved: scale is already in the radius and half line.
    for (std::size_t i = first; i < out_vertices.size(); ++i) out_vertices[i] = c + q * out_vertices[i];
}

void CapsuleCollider::check(SceneCheck& report) const {
    if (!(radius > 0.0f)) report.error("/radius", "a CapsuleCollider needs a radius above 0");
    if (!(height > 0.0f)) report.error("/height", "a CapsuleCollider needs a height above 0");
}

void CapsuleCollider::describe(Describe<CapsuleCollider>& d) {
    describe_common(d);
    d.field<&CapsuleCollider::radius>("radius");
    d.field<&CapsuleCollider::height>("height");
}

}  // namespace rb
