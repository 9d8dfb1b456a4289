#include "engine/nav/nav_surface.h"

#include <string>
#include <vector>

#include <glm/common.hpp>

#include "engine/entity.h"
#include "engine/nav/nav_mesh_builder.h"
#include "engine/physics/collider.h"

namespace rb {

namespace {

// The solid colliders under `e` as the scene file places them (switched-off entities too: they
// may be switched on before the scene opens).
void ground_of(const Entity& e, std::vector<glm::vec3>& vertices, std::vector<int>& indices) {
    for (const auto& c : e.components())
        if (const auto* collider = dynamic_cast<const Collider*>(c.get()); collider && collider->enabled() && !collider->trigger)
            collider->world_triangles(vertices, indices);
    for (const auto& child : e.children()) ground_of(*child, vertices, indices);
}

}  // namespace

// No fields: where the entity stands in the hierarchy is all the mesh build needs.
void NavSurface::describe(Describe<NavSurface>&) {}

void NavSurface::check(SceneCheck& report) {
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    ground_of(entity(), vertices, indices);
    if (vertices.empty()) return;
    if (std::string fault = nav_ground_fault(vertices); !fault.empty()) {
        report.error("", std::move(fault));
        return;
    }
    glm::vec3 lo = vertices.front();
    glm::vec3 hi = vertices.front();
    for (const glm::vec3& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    if (std::string fault = nav_size_fault(lo, hi, NavBuildSettings{}); !fault.empty()) report.error("", std::move(fault));
}

}  // namespace rb
