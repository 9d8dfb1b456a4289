#pragma once
// Draws a mesh with a colour and an optional texture at its entity's pose. Scene data only: the
// desktop front end does the drawing, headless runs keep it as data.

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/registry.h"
#include "engine/render/material.h"

namespace rb {

class Renderer : public Component {
public:
    // "box", "sphere", "capsule", "cylinder", "plane" (10 x 10 on x-z), "quad" (1 x 1 on x-y,
    // facing -z), or "meshes/NAME.obj" in the scenes folder. Primitives are 1 m across.
    std::string mesh = "box";
    glm::vec4 color{1.0f};
    std::string texture;  // empty, or "textures/NAME.png" in the scenes folder
    glm::vec2 texture_offset{0.0f};
    glm::vec2 texture_scale{1.0f};

    Material& material() { return material_; }
    const Material& material() const { return material_; }

    // When the scene is read: an OBJ mesh and the texture stay inside the scenes folder and
    // within the limits of their kinds.
    void check(SceneCheck& report);
    static void describe(Describe<Renderer>& d);

private:
    Material material_;
};

}  // namespace rb
