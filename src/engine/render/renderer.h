#pragma once
// Draws a mesh with a colour and an optional texture at its entity's pose. Scene data only: the
// desktop front end does the drawing, headless runs keep it as data. A MeshCollider on the same
// entity without a mesh of its own collides with the drawn triangles.

#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/physics/mesh_provider.h"
#include "engine/registry.h"
#include "engine/render/material.h"

namespace rb {

struct MeshData;

class Renderer : public Component, public MeshProvider {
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

    // The triangles of a primitive, or of the OBJ file read by the scene check (or given by
    // set_mesh_file); false for any other name.
    bool collision_mesh(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
    // Reads an OBJ `mesh` once for the MeshCollider that takes it; false for an unknown name or
    // a file that cannot be read.
    bool check_mesh(SceneCheck& report, std::string& why) override;
    // The triangles of the OBJ file `mesh` names, for code that makes renderers without a scene file.
    void set_mesh_file(std::shared_ptr<const MeshData> data);

    // Registered for drawing while it lives (see RenderComponents).
    void wake() override;
    void on_destroy() override;

    // When the scene is read: an OBJ mesh and the texture stay inside the scenes folder and
    // within the limits of their kinds.
    void check(SceneCheck& report);
    static void describe(Describe<Renderer>& d);

private:
    Material material_;
    std::shared_ptr<const MeshData> mesh_file_;
    std::string mesh_file_name_;  // the `mesh` that mesh_file_ was read for
};

}  // namespace rb
