/*
 * Turns the box into world-space triangles, checks its size and describes its fields for scenes.
 */
#include "engine/physics/box_collider.h"

#include "engine/entity.h"
#include "engine/physics/primitive_mesh.h"

namespace rb {

void BoxCollider::world_triangles(std::vector<glm::vec3>& out_vertices, std::vector<int>& out_indices) const {
    // Other colliders' vertices may already be in the list; only those from here on are moved to
    // world space.
    const std::size_t first = out_vertices.size();
    append_box(size, center, out_vertices, out_indices);
    to_world(transform(), first, out_vertices);
}

void BoxCollider::check(SceneCheck& report) const {
    // NaN fails this test as well.
    if (!(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f))
        report.error("/size", "a BoxCollider needs a size above 0 on every axis");
}

void BoxCollider::describe(Describe<BoxCollider>& d) {
    describe_common(d);
    d.field<&BoxCollider::size>("size");
}

}  // namespace rb
