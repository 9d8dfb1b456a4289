#pragma once
// A height-field tile: its corner is its entity's position and it extends over +x and +z.
// Scene data; the desktop renderer draws it and the physics world collides with it (a
// MeshCollider on its entity takes its heights as a height field).

#include <memory>
#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/physics/mesh_provider.h"
#include "engine/registry.h"
#include "engine/render/height_map.h"
#include "engine/render/material.h"

namespace rb {

class Scenes;

class Terrain : public Component, public MeshProvider {
public:
    glm::vec3 size{100.0f, 20.0f, 100.0f};  // x extent, max height, z extent (m)
    std::string heights;  // empty for flat, or "textures/NAME.png": grey 0..1 of the max height
    std::string texture;
    glm::vec4 color{1.0f};

    Material& material() { return material_; }
    const Material& material() const { return material_; }

    // The heights read for `heights` when the scene was read (null: flat). Code that makes
    // terrains without a scene file sets them here.
    const std::shared_ptr<const HeightMap>& height_map() const { return height_map_; }
    void set_height_map(std::shared_ptr<const HeightMap> map) { height_map_ = std::move(map); }

    // The grid in metres above the corner: a flat tile is 2 x 2 samples of 0.
    bool height_field(std::vector<float>& metres, int& columns, int& rows, glm::vec3& extent) const override;
    bool collision_mesh(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;

    // Registered for drawing while it lives (see RenderComponents).
    void wake() override;
    void on_destroy() override;

    void check(SceneCheck& report);
    static void describe(Describe<Terrain>& d);

private:
    Material material_;
    std::shared_ptr<const HeightMap> height_map_;
};

// The scene's active terrain: the first enabled Terrain on an active entity in hierarchy
// order, when asked; null when there is none.
Terrain* active_terrain(const Scenes& scenes);

}  // namespace rb
