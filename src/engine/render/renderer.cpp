#include "engine/render/renderer.h"

#include <optional>

#include "engine/game.h"
#include "engine/render/mesh_data.h"

namespace rb {

void Renderer::wake() { game().render_components().add(*this); }

void Renderer::on_destroy() { game().render_components().remove(*this); }

namespace {

void append_positions(const MeshData& data, std::vector<glm::vec3>& vertices, std::vector<int>& indices) {
    const int base = static_cast<int>(vertices.size());
    for (const Vertex& v : data.vertices) vertices.push_back(v.position);
    for (std::uint32_t i : data.indices) indices.push_back(base + static_cast<int>(i));
}

}  // namespace

bool Renderer::collision_mesh(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
    if (const std::optional<MeshData> primitive = primitive_mesh(mesh)) {
        append_positions(*primitive, vertices, indices);
        return true;
    }
    if (!mesh_file_ || mesh_file_name_ != mesh) return false;
    append_positions(*mesh_file_, vertices, indices);
    return true;
}

bool Renderer::check_mesh(SceneCheck& report, std::string& why) {
    if (primitive_mesh(mesh)) return true;
    if (!mesh.ends_with(".obj")) {
        why = "the renderer's mesh \"" + mesh + "\" is neither a built-in mesh nor an OBJ file";
        return false;
    }
    std::string error;
    std::shared_ptr<const MeshData> data = report.mesh_file(mesh, error);
    if (!data) {
        why = "the renderer's mesh \"" + mesh + "\" cannot be read: " + error;
        return false;
    }
    set_mesh_file(std::move(data));
    return true;
}

void Renderer::set_mesh_file(std::shared_ptr<const MeshData> data) {
    mesh_file_ = std::move(data);
    mesh_file_name_ = mesh;
}

void Renderer::check(SceneCheck& report) {
    // Other names are primitives or unknown, which the window draws as a box with a warning.
    if (mesh.ends_with(".obj"))
        if (std::string problem = report.asset_problem(mesh, AssetKind::mesh); !problem.empty())
            report.error("/mesh", "the mesh \"" + mesh + "\" " + problem);
    if (!texture.empty())
        if (std::string problem = report.asset_problem(texture, AssetKind::texture); !problem.empty())
            report.error("/texture", "the texture \"" + texture + "\" " + problem);
}

void Renderer::describe(Describe<Renderer>& d) {
    d.field<&Renderer::mesh>("mesh");
    d.field<&Renderer::color>("color");
    d.field<&Renderer::texture>("texture");
    d.field<&Renderer::texture_offset>("texture_offset");
    d.field<&Renderer::texture_scale>("texture_scale");
}

}  // namespace rb
