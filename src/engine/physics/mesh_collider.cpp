/*
 * Turns a mesh collider's source into triangles or a height grid, and reports to the scene check
 * when that source cannot work. One preference order runs through it: the collider's own vertices,
 * then a named shape, then a MeshProvider on the same entity. Triangles are appended to the
 * caller's lists, so new indices are shifted by the vertices already there and only the new
 * vertices are moved into the world.
 */
#include "engine/physics/mesh_collider.h"

#include "engine/entity.h"
#include "engine/physics/body.h"
#include "engine/physics/mesh_provider.h"
#include "engine/physics/primitive_mesh.h"

namespace rb {

namespace {

// The first provider in component order wins. MeshProvider does not derive from Component, so the
// dynamic_cast crosses from one base of the object to the other.
const MeshProvider* provider_on(const Entity& e) {
    for (const auto& c : e.components())
        if (const auto* p = dynamic_cast<const MeshProvider*>(c.get())) return p;
    return nullptr;
}

bool builtin_mesh(const std::string& name, std::vector<glm::vec3>& vertices, std::vector<int>& indices) {
    const int base = static_cast<int>(vertices.size());
    if (name == "box") {
        append_box(glm::vec3(1.0f), glm::vec3(0.0f), vertices, indices);
        return true;
    }
    if (name == "plane" || name == "quad") {
        const bool plane = name == "plane";
        const float h = plane ? 5.0f : 0.5f;
        for (int i = 0; i < 4; ++i) {
            // Bit 0 of i picks the side along the first axis and bit 1 along the second: i = 2 on
            // a plane gives (-5, 0, 5).
            const float a = i & 1 ? h : -h;
            const float b = i & 2 ? h : -h;
            vertices.push_back(plane ? glm::vec3(a, 0.0f, b) : glm::vec3(a, b, 0.0f));
        }
        // With 8 vertices already in the list, this adds triangles 8, 10, 11 and 8, 11, 9. For the
        // plane, that winding gives a normal along +y.
        indices.insert(indices.end(), {base, base + 2, base + 3, base, base + 3, base + 1});
        return true;
    }
    return false;
}

}  // namespace

bool MeshCollider::local_mesh(std::vector<glm::vec3>& out_vertices, std::vector<int>& out_indices) const {
    if (!vertices.empty()) {
        const int base = static_cast<int>(out_vertices.size());
        out_vertices.insert(out_vertices.end(), vertices.begin(), vertices.end());
        for (std::int32_t i : indices) out_indices.push_back(base + i);
        return true;
    }
    // An unknown name ends the search with false; the provider is not asked instead.
    if (!mesh.empty()) return builtin_mesh(mesh, out_vertices, out_indices);
    const MeshProvider* provider = provider_on(entity());
    return provider && provider->collision_mesh(out_vertices, out_indices);
}

bool MeshCollider::height_field(std::vector<float>& metres, int& columns, int& rows, glm::vec3& extent) const {
    // Mirrors the order in local_mesh: a collider with its own mesh must not be taken for the
    // terrain beside it.
    if (!vertices.empty() || !mesh.empty()) return false;
    const MeshProvider* provider = provider_on(entity());
    return provider && provider->height_field(metres, columns, rows, extent);
}

// Fetches the whole grid and drops the heights, so a call costs as much as height_field.
bool MeshCollider::field_extent(glm::vec3& extent) const {
    std::vector<float> metres;
    int columns = 0, rows = 0;
    return height_field(metres, columns, rows, extent);
}

void MeshCollider::world_triangles(std::vector<glm::vec3>& out_vertices, std::vector<int>& out_indices) const {
    // The lists may already hold other colliders' triangles, as in PhysicsWorld::solid_triangles;
    // vertices before `first` are in world space and must not move again.
    const std::size_t first = out_vertices.size();
    if (!local_mesh(out_vertices, out_indices)) return;
    if (glm::vec3 extent; field_extent(extent)) {
        const glm::vec3 corner = transform().position() + center;
        for (std::size_t i = first; i < out_vertices.size(); ++i) out_vertices[i] += corner;
        return;
    }
    // The collider's center moves its mesh as it moves the other shapes.
    for (std::size_t i = first; i < out_vertices.size(); ++i) out_vertices[i] += center;
    to_world(transform(), first, out_vertices);
}

void MeshCollider::check(SceneCheck& report) const {
    if (!vertices.empty()) {
        if (indices.empty() || indices.size() % 3 != 0)
            report.error("/indices", "a MeshCollider's indices come in threes, one triangle each");
        for (std::int32_t i : indices)
            if (i < 0 || static_cast<std::size_t>(i) >= vertices.size()) {
                // One bad index is enough to report, hence the break; with 4 vertices the valid
                // indices are 0 to 3.
                report.error("/indices", "index " + std::to_string(i) + " is outside the " +
                                            std::to_string(vertices.size()) + " vertices");
                break;
            }
    } else if (!indices.empty()) {
        report.error("/vertices", "a MeshCollider with indices needs its vertices");
    } else if (!mesh.empty()) {
        std::vector<glm::vec3> v;
        std::vector<int> i;
        if (!builtin_mesh(mesh, v, i))
            report.error("/mesh", "no built-in mesh \"" + mesh + "\" (meshes: box, plane, quad)");
    } else if (!provider_on(entity())) {
        report.error("", "this MeshCollider has no mesh: give \"mesh\", or \"vertices\" and \"indices\", or a "
                         "renderer or terrain on its entity");
    }
    if (const Body* b = body(); b && !b->kinematic && !convex)
        report.error("", "a MeshCollider cannot move with a dynamic body (on \"" + b->entity().name() +
                             "\"): make that body kinematic, make the collider convex or use box, sphere or capsule colliders");
    // `convex` is tested first, so the height grid is fetched only when it matters.
    if (glm::vec3 extent; convex && field_extent(extent))
        report.error("/convex", "a terrain's heights are no convex shape: leave \"convex\" out");
}

void MeshCollider::describe(Describe<MeshCollider>& d) {
    describe_common(d);
    d.field<&MeshCollider::mesh>("mesh");
    d.field<&MeshCollider::vertices>("vertices");
    d.field<&MeshCollider::indices>("indices");
    d.field<&MeshCollider::convex>("convex");
}

}  // namespace rb
