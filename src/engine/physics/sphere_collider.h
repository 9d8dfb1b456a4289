#pragma once
// A sphere of `radius` around `center`; the largest axis of the world scale scales it.

#include "engine/physics/collider.h"

namespace rb {

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  // [m, > 0]

    void world_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
    void check(SceneCheck& report) const;
    static void describe(Describe<SphereCollider>& d);
};

}  // namespace rb
