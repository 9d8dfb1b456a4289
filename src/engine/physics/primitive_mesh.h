#pragma once
// Coarse triangle meshes of the collider shapes, for navigation building and built-in meshes.

#include <vector>

#include <glm/vec3.hpp>

namespace rb {

class Transform;

// A box of full edge lengths `size` around `center`: 8 corners, 12 triangles.
void append_box(const glm::vec3& size, const glm::vec3& center, std::vector<glm::vec3>& vertices, std::vector<int>& indices);
// A capsule along y around the origin (a sphere when `half_line` is 0): `half_line` [m] from the
// centre to each cap's centre.
void append_capsule(float radius, float half_line, std::vector<glm::vec3>& vertices, std::vector<int>& indices);
// Maps vertices [first, end) from the transform's local space to world space.
void to_world(const Transform& transform, std::size_t first, std::vector<glm::vec3>& vertices);

}  // namespace rb
