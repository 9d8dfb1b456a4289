#pragma once
// Switches terrain tiles off when none of their four corners lies in front of the viewer within
// the visible distance, so only tiles that can be seen are drawn. Runs in late_update, after
// every other frame step, so it sees where the camera ended up this frame.

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class Terrain;

class TerrainSwitch : public Component {
public:
    Ref<Entity> attachedTransform;          // the viewer
    bool CheckDistance = true;              // also test the distance
    float maxTerrainVisibleDistance = 1500.0f;  // [m]
    std::vector<Ref<Entity>> terrains;      // every active entity tagged "Terrain" at start

    // Before the first frame: the tile list (fixed from then on).
    void start() override;
    // Every frame, after the other steps: each tile in the order found.
    void late_update() override;

    // The corner test against the viewer as it stands now.
    bool ShouldDisplay(float x, float z);
    // Enables the tile's terrain when one of its corners passes; tiles without one are skipped.
    void ProcessTerrain(Entity& tile);

    static void describe(Describe<TerrainSwitch>& d);

private:
    // The viewer's pose, taken once a frame: row 2 of its inverse world matrix gives a point's depth.
    struct Viewer {
        glm::vec4 depth_row;
        glm::vec3 position;
        float max_distance_squared;
        bool check_distance;
    };
    bool viewer(Viewer& out);
    static bool corner_visible(const Viewer& v, float x, float z);
    // A tile's terrain, found with the list so a tile is not searched for it every frame (null
    // once removed), and its world corner as of a pose version: tiles rarely move, and working
    // the corner out through the tile's parents every frame costs more than the corner test.
    struct Tile {
        Ref<Terrain> terrain;
        std::uint64_t pose_version = 0;  // 0: not worked out yet
        glm::vec3 corner{0.0f};
    };
    static void process(const Viewer& v, Terrain& terrain, const glm::vec3& corner);
    static const glm::vec3& corner_of(Tile& tile, const Terrain& terrain);
    std::vector<Tile> tiles_;
    bool warned_ = false;
};

}  // namespace rb
