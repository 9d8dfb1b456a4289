/*
 * Generates triangles by appending to vertex and index arrays that may already hold other meshes.
 * Each generator reads the vertex count before its first push and offsets its indices by it, so
 * they stay valid in the shared array. Shapes come out in local space: a caller notes the vertex
 * count, appends, then passes that count to to_world, which moves just the new part.
 */
#include "engine/physics/primitive_mesh.h"

#include <cmath>

#include <glm/mat4x4.hpp>

#include "engine/transform.h"

namespace rb {

void append_box(const glm::vec3& size, const glm::vec3& center, std::vector<glm::vec3>& vertices, std::vector<int>& indices) {
    const int base = static_cast<int>(vertices.size());
    const glm::vec3 h = size * 0.5f;
    // Bits 0, 1 and 2 of i pick the signs of x, y and z, so corner 5 is (+x, -y, +z); the face
    // table relies on this order.
    for (int i = 0; i < 8; ++i)
        vertices.push_back(center + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    // Two triangles per face, wound outward.
    static constexpr int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                         {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (const auto& f : faces)
        for (int k : f) indices.push_back(base + k);
}

void append_capsule(float radius, float half_line, std::vector<glm::vec3>& vertices, std::vector<int>& indices) {
    // A pole, three rings on the lower cap (the last on the equator), three on the upper cap (the
    // first on the equator), the other pole; the band between the two equators is the straight part.
    constexpr int segments = 8;
    constexpr int rings = 6;
    constexpr float pi = 3.14159265358979f;
    static constexpr float latitudes[rings] = {-pi / 3, -pi / 6, 0.0f, 0.0f, pi / 6, pi / 3};
    const int base = static_cast<int>(vertices.size());
    vertices.push_back({0.0f, -half_line - radius, 0.0f});
    for (int r = 0; r < rings; ++r) {
        // With radius 1 and half_line 2, ring 0 lies at y = -2.87 and rings 2 and 3 at -2 and 2.
        // At half_line 0 those two coincide and their band has no area.
        const float y = radius * std::sin(latitudes[r]) + (r < rings / 2 ? -half_line : half_line);
        const float ring = radius * std::cos(latitudes[r]);
        for (int s = 0; s < segments; ++s) {
            const float lon = 2 * pi * static_cast<float>(s) / segments;
            vertices.push_back({ring * std::cos(lon), y, ring * std::sin(lon)});
        }
    }
    vertices.push_back({0.0f, half_line + radius, 0.0f});
    const int top = static_cast<int>(vertices.size()) - 1;
    // The modulo closes the seam: column 8 is column 0 again.
    auto at = [&](int r, int s) { return base + 1 + r * segments + (s % segments); };
    for (int s = 0; s < segments; ++s) {
        indices.insert(indices.end(), {base, at(0, s + 1), at(0, s)});
        indices.insert(indices.end(), {top, at(rings - 1, s), at(rings - 1, s + 1)});
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            indices.insert(indices.end(), {at(r, s), at(r, s + 1), at(r + 1, s + 1)});
            indices.insert(indices.end(), {at(r, s), at(r + 1, s + 1), at(r + 1, s)});
        }
}

void to_world(const Transform& transform, std::size_t first, std::vector<glm::vec3>& vertices) {
    const glm::mat4 m = transform.world_matrix();
    for (std::size_t i = first; i < vertices.size(); ++i) vertices[i] = glm::vec3(m * glm::vec4(vertices[i], 1.0f));
}

}  // namespace rb
