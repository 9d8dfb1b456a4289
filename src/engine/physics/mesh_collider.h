#pragma once
// A triangle mesh, never on a dynamic body (kinematic bodies and static ones only). Its
// triangles come, in this order of preference, from:
//  - `vertices` and `indices` given in the scene (local space, three indices a triangle);
//  - `mesh`, a built-in shape: "box" (1 m cube), "plane" (10 x 10 m on x-z), "quad" (1 x 1 m on x-y);
//  - a component on the same entity that provides a mesh (a renderer's, a terrain's). A terrain's
//    is a height field: it stands at the entity's position, unturned and unscaled, as drawn.
// With none of these it is a scene error.

#include <string>
#include <vector>

#include "engine/physics/collider.h"

namespace rb {

class MeshCollider : public Collider {
public:
    std::string mesh;
    std::vector<glm::vec3> vertices;  // [m, local]
    std::vector<std::int32_t> indices;
    // The hull of the mesh's points instead of its triangles (not for a terrain's heights): one
    // convex shape, cheap against others, that may also move with a dynamic body. Placed at
    // `center` like the primitive shapes.
    bool convex = false;

    // The local triangles; false when the collider has no mesh.
    bool local_mesh(std::vector<glm::vec3>& out_vertices, std::vector<int>& out_indices) const;

    // The height field of a terrain on the entity, when the collider has no mesh of its own.
    bool height_field(std::vector<float>& metres, int& columns, int& rows, glm::vec3& extent) const;
    bool field_extent(glm::vec3& extent) const;

    void world_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
    void check(SceneCheck& report) const;
    static void describe(Describe<MeshCollider>& d);
};

}  // namespace rb
