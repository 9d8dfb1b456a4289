/*
 * Enables or disables terrain tiles by testing their corners against a viewer. start gathers the
 * tagged entities and their Terrain components; late_update then takes the viewer's pose once and
 * runs each remaining tile through process. ShouldDisplay and ProcessTerrain give the same test on
 * demand, each reading the pose afresh. Without a viewer nothing is switched.
 */
#include "game/world/TerrainSwitch.h"

#include <glm/matrix.hpp>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/render/terrain.h"

namespace rb {

namespace {

void collect_tagged(const std::vector<std::unique_ptr<Entity>>& level, std::vector<Ref<Entity>>& out) {
    for (const auto& e : level) {
        // Skips the whole subtree, so tiles below an inactive entity are not collected.
        if (!e->active_in_scene()) continue;
        if (e->tag() == "Terrain") out.emplace_back(e.get());
        collect_tagged(e->children(), out);
    }
}

}  // namespace

void TerrainSwitch::start() {
    terrains.clear();
    collect_tagged(game().scenes().roots(), terrains);
    tiles_.clear();
    tiles_.reserve(terrains.size());
    // A tagged entity without a Terrain gets a null entry here, which late_update passes over.
    for (const Ref<Entity>& tile : terrains) tiles_.push_back({tile->get_component<Terrain>()});
}

bool TerrainSwitch::viewer(Viewer& out) {
    const Entity* seen_from = attachedTransform.get();
    if (!seen_from) {
        if (!warned_) {
            warned_ = true;
            game().log().warning("TerrainSwitch on " + entity().name() + " has no attachedTransform; tiles stay as they are");
        }
        return false;
    }
    const Transform& t = seen_from->transform();
    const glm::mat4 inverse = glm::inverse(t.world_matrix());
    // glm indexes a matrix as [column][row], so these four values form row 2 of the inverse, the
    // one that yields a point's z in the viewer's own space.
    out.depth_row = glm::vec4(inverse[0][2], inverse[1][2], inverse[2][2], inverse[3][2]);
    out.position = t.position();
    // Squared once here so that no corner test needs a square root. With 1500 the limit is
    // 2250000; a corner 900 off in x and 1200 in z gives exactly that and still passes.
    out.max_distance_squared = maxTerrainVisibleDistance * maxTerrainVisibleDistance;
    out.check_distance = CheckDistance;
    return true;
}

bool TerrainSwitch::corner_visible(const Viewer& v, float x, float z) {
    // p = (x, viewer's y, z); its depth along the viewer's forward axis decides front or behind.
    const float depth = v.depth_row.x * x + v.depth_row.y * v.position.y + v.depth_row.z * z + v.depth_row.w;
    if (depth < 0.0f) return false;
    if (!v.check_distance) return true;
    const float dx = x - v.position.x, dz = z - v.position.z;
    return dx * dx + dz * dz <= v.max_distance_squared;
}

bool TerrainSwitch::ShouldDisplay(float x, float z) {
    Viewer v;
    return viewer(v) && corner_visible(v, x, z);
}

const glm::vec3& TerrainSwitch::corner_of(Tile& tile, const Terrain& terrain) {
    const std::uint64_t version = terrain.transform().world_version();
    // The explicit test for 0 forces the first calculation even if the transform's own version is
    // 0.
    if (tile.pose_version == 0 || tile.pose_version != version) {
        tile.pose_version = version;
        tile.corner = terrain.transform().position();
    }
    return tile.corner;
}

void TerrainSwitch::process(const Viewer& v, Terrain& terrain, const glm::vec3& corner) {
    // The corners run along world x and z from the tile's position, and its rotation plays no
    // part. A corner at (100, 200) with size 500 by 500 spans x 100 to 600 and z 200 to 700.
    const float x0 = corner.x, z0 = corner.z, x1 = x0 + terrain.size.x, z1 = z0 + terrain.size.z;
    // All four corners are tested, as the tile's cost is fixed whatever it shows.
    const bool a = corner_visible(v, x0, z0), b = corner_visible(v, x1, z0);
    const bool c = corner_visible(v, x0, z1), d = corner_visible(v, x1, z1);
    terrain.set_enabled(a || b || c || d);
}

void TerrainSwitch::ProcessTerrain(Entity& tile) {
    Terrain* terrain = tile.get_component<Terrain>();
    if (!terrain) return;
    // An entity passed in has no Tile record to hand, so its position is read directly instead of
    // through corner_of.
    if (Viewer v; viewer(v)) process(v, *terrain, terrain->transform().position());
}

void TerrainSwitch::late_update() {
    Viewer v;
    if (!viewer(v)) return;
    for (Tile& tile : tiles_)
        if (Terrain* terrain = tile.terrain.get()) process(v, *terrain, corner_of(tile, *terrain));
}

void TerrainSwitch::describe(Describe<TerrainSwitch>& d) {
    d.field<&TerrainSwitch::attachedTransform>("attachedTransform");
    d.field<&TerrainSwitch::CheckDistance>("CheckDistance");
    d.field<&TerrainSwitch::maxTerrainVisibleDistance>("maxTerrainVisibleDistance");
    d.field<&TerrainSwitch::terrains>("terrains");
}

}  // namespace rb
