/*
 * Copies the reference entity's position into the terrain material each frame. If either the
 * entity or the terrain is missing, the frame is skipped and both center and the material keep
 * their last values.
 */
#include "game/world/ApplyShaderTerrain.h"

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/render/terrain.h"

namespace rb {

void ApplyShaderTerrain::start() { terrain_ = active_terrain(game().scenes()); }

void ApplyShaderTerrain::update() {
    const Entity* from = DistanceStartFrom.get();
    Terrain* terrain = terrain_.get();
    if (!from || !terrain) return;
    const glm::vec3 p = from->transform().position();
    center = glm::vec4(p, 0.0f);
    terrain->material().set_vector("_CentrePoint", center);
}

void ApplyShaderTerrain::describe(Describe<ApplyShaderTerrain>& d) {
    d.field<&ApplyShaderTerrain::DistanceStartFrom>("DistanceStartFrom");
    d.field<&ApplyShaderTerrain::center>("center");
}

}  // namespace rb
