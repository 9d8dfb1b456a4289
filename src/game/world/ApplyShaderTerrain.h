#pragma once
// Tells the scene's active terrain where the player is, every frame: its material's
// "_CentrePoint" is the centre of the terrain shader's distance blend.

#include <glm/vec4.hpp>

#include "engine/registry.h"

namespace rb {

class Terrain;

class ApplyShaderTerrain : public Component {
public:
    Ref<Entity> DistanceStartFrom;  // the point of reference, normally the player
    glm::vec4 center{0.0f};         // x, y, z of that point; w stays 0

    // Before the first frame: takes the scene's active terrain, once.
    void start() override;
    void update() override;

    static void describe(Describe<ApplyShaderTerrain>& d);

private:
    Ref<Terrain> terrain_;
};

}  // namespace rb
