#pragma once
// A capsule along local y around `center`: `height` end to end, caps included.

#include "engine/physics/collider.h"

namespace rb {

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;  // [m, > 0]
    float height = 2.0f;  // [m, > 0] end to end; below 2 * radius it is a sphere

    void world_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
    void check(SceneCheck& report) const;
    static void describe(Describe<CapsuleCollider>& d);
};

}  // namespace rb
