#pragma once
// A height-field tile: its corner is its entity's position and it extends over +x and +z.
// Scene data; the desktop renderer draws it and the physics world collides with it.

#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/registry.h"
#include "engine/render/material.h"

namespace rb {

class Scenes;

class Terrain : public Component {
public:
    glm::vec3 size{100.0f, 20.0f, 100.0f};  // x extent, max height, z extent (m)
    std::string heights;  // empty for flat, or "textures/NAME.png": grey 0..1 of the max height
    std::string texture;
    glm::vec4 color{1.0f};

    Material& material() { return material_; }
    const Material& material() const { return material_; }

    static void describe(Describe<Terrain>& d);

private:
    Material material_;
};

// The scene's active terrain: the first enabled Terrain on an active entity in hierarchy
// order, when asked; null when there is none.
Terrain* active_terrain(const Scenes& scenes);

}  // namespace rb
