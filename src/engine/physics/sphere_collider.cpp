/*
 * Builds a sphere's world triangles from a capsule without a straight part, and rejects a radius
 * that is not positive.
 */
#include "engine/physics/sphere_collider.h"

#include <algorithm>

#include "engine/entity.h"
#include "engine/physics/primitive_mesh.h"

namespace rb {

void SphereCollider::world_triangles(std::vector<glm::vec3>& out_vertices, std::vector<int>& out_indices) const {
    // The sphere keeps its shape under uneven scale: its radius follows the largest axis.
    const glm::vec3 s = world_scale();
    // A radius of 0.5 under scale (1, 3, 2) gives 1.5.
    const float r = radius * std::max({s.x, s.y, s.z});
    const glm::vec3 c = transform().transform_point(center);
    const glm::quat q = transform().rotation();
    const std::size_t first = out_vertices.size();
    append_capsule(r, 0.0f, out_vertices, out_indices);
    // Scale is already in r, so the offsets are just rotated and moved; the full world matrix
    // would scale them twice.
    for (std::size_t i = first; i < out_vertices.size(); ++i) out_vertices[i] = c + q * out_vertices[i];
}

void SphereCollider::check(SceneCheck& report) const {
    // Written as a negation so that NaN is reported too.
    if (!(radius > 0.0f)) report.error("/radius", "a SphereCollider needs a radius above 0");
}

void SphereCollider::describe(Describe<SphereCollider>& d) {
    describe_common(d);
    d.field<&SphereCollider::radius>("radius");
}

}  // namespace rb
