/*
 * Reduces a mesh to a box and a sphere, carries the sphere into the world with a model matrix, and
 * tests world shapes against the planes of a view-projection matrix. Shapes must be in the space
 * that matrix maps from. One just outside a corner of the view may still pass, which costs a
 * wasted draw, not a missing object.
 */
#include "engine/render/frustum.h"

#include <algorithm>
#include <cmath>

#include "engine/render/mesh_data.h"

namespace rb {

MeshBounds bounds_of(const MeshData& mesh) {
    MeshBounds b;
    if (mesh.vertices.empty()) return b;
    b.min = b.max = mesh.vertices.front().position;
    for (const Vertex& v : mesh.vertices) {
        b.min = glm::min(b.min, v.position);
        b.max = glm::max(b.max, v.position);
    }
    b.centre = (b.min + b.max) * 0.5f;
    // Half the box's diagonal: a unit cube gives about 0.866, not 0.5.
    b.radius = glm::length(b.max - b.centre);
    return b;
}

Sphere world_sphere(const MeshBounds& bounds, const glm::mat4& model) {
    // The columns' lengths are the axis scales: scales 1, 2 and 3 turn radius 0.5 into 1.5.
    const float scale = std::sqrt(std::max({glm::dot(glm::vec3(model[0]), glm::vec3(model[0])),
                                            glm::dot(glm::vec3(model[1]), glm::vec3(model[1])),
                                            glm::dot(glm::vec3(model[2]), glm::vec3(model[2]))}));
    return {glm::vec3(model * glm::vec4(bounds.centre, 1.0f)), bounds.radius * scale};
}

Frustum::Frustum(const glm::mat4& m) {
    // Rows of the matrix (glm stores columns): a point is inside when row3 +- rowN >= 0.
    auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    const glm::vec4 w = row(3);
    planes_ = {w + row(0), w - row(0), w + row(1), w - row(1), w + row(2), w - row(2)};
    for (glm::vec4& p : planes_) {
        const float length = glm::length(glm::vec3(p));
        // A unit normal makes the plane's value a true distance, which sees() compares with a
        // radius.
        if (length > 0.0f) p /= length;
    }
}

bool Frustum::sees(const Sphere& s) const {
    // With radius 2, a centre 1.5 behind a plane still passes; 2.5 behind does not.
    for (const glm::vec4& p : planes_)
        if (glm::dot(glm::vec3(p), s.centre) + p.w < -s.radius) return false;
    return true;
}

bool Frustum::sees_box(const glm::vec3& min, const glm::vec3& max) const {
    for (const glm::vec4& p : planes_) {
        // The corner farthest along the plane's normal.
        const glm::vec3 far_corner(p.x >= 0 ? max.x : min.x, p.y >= 0 ? max.y : min.y, p.z >= 0 ? max.z : min.z);
        // If even this corner is behind the plane, the whole box is.
        if (glm::dot(glm::vec3(p), far_corner) + p.w < 0.0f) return false;
    }
    return true;
}

}  // namespace rb
