/*
 * Lists the fields a scene may give a renderer; its material is left out and set by code.
 */
#include "engine/render/renderer.h"

namespace rb {

void Renderer::describe(Describe<Renderer>& d) {
    d.field<&Renderer::mesh>("mesh");
    d.field<&Renderer::color>("color");
    d.field<&Renderer::texture>("texture");
    d.field<&Renderer::texture_offset>("texture_offset");
    d.field<&Renderer::texture_scale>("texture_scale");
}

}  // namespace rb
