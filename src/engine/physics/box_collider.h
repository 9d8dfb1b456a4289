#pragma once
// A box of `size` (full edge lengths, local axes) around `center`.

#include "engine/physics/collider.h"

namespace rb {

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};  // [m, > 0 on every axis]

    void world_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
    void check(SceneCheck& report) const;
    static void describe(Describe<BoxCollider>& d);
};

}  // namespace rb
