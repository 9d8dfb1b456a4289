#pragma once
// What a view can see, for skipping what it cannot: the six planes of a view-projection matrix
// and bounding spheres and boxes tested against them. Used by the renderer per object and per
// terrain chunk, and for the light's view when it draws shadows.

#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace rb {

struct MeshData;

// A mesh's bounds in its own space: the box of its vertices and the sphere around the box.
struct MeshBounds {
    glm::vec3 min{0.0f}, max{0.0f};
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};
MeshBounds bounds_of(const MeshData& mesh);

// The sphere around a mesh's bounds placed by `model` (its largest axis scale sets the radius).
struct Sphere {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};
Sphere world_sphere(const MeshBounds& bounds, const glm::mat4& model);

class Frustum {
public:
    // The planes of a clip space whose depth runs -w..w (OpenGL's), normals pointing inward.
    explicit Frustum(const glm::mat4& view_proj);

    // False only when the shape lies wholly outside one plane: a conservative test.
    bool sees(const Sphere& sphere) const;
    bool sees_box(const glm::vec3& min, const glm::vec3& max) const;

private:
    std::array<glm::vec4, 6> planes_;
};

}  // namespace rb
