#include "engine/render/renderer.h"

namespace rb {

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
