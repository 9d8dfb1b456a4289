#pragma once
// A component that can hand its mesh to a MeshCollider on the same entity (a renderer's mesh, a
// terrain's height field). Derive from it beside Component.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace rb {

class SceneCheck;

class MeshProvider {
public:
    // Appends the mesh's triangles in the entity's local space; false when it has none.
    virtual bool collision_mesh(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const = 0;
    // A grid of heights [m] over x-z, `columns` along +x and `rows` along +z, spanning `extent`
    // (x, max height, z) from the entity's position, unturned and unscaled (a terrain). A provider
    // with one collides as a height field; false for a plain mesh.
    virtual bool height_field(std::vector<float>&, int&, int&, glm::vec3&) const { return false; }
    // Runs in the scene check of a MeshCollider that takes this provider's mesh, before the
    // collider enters the world: reads what the mesh needs from the scenes folder; false, with
    // `why`, when there is no mesh to give.
    virtual bool check_mesh(SceneCheck&, std::string&) { return true; }

protected:
    ~MeshProvider() = default;
};

}  // namespace rb
