/*
 * Turns a tile's size and height map into heights in metres, and those into collision triangles,
 * so both collision forms come from the one grid that height_field fills. check loads the map that
 * height_field later scales; with none held the tile comes out flat. active_terrain walks the
 * scenes anew on each call.
 */
#include "engine/render/terrain.h"

#include <algorithm>

#include "engine/render/scene_walk.h"

namespace rb {

bool Terrain::height_field(std::vector<float>& metres, int& columns, int& rows, glm::vec3& extent) const {
    extent = size;
    const HeightMap* map = height_map_.get();
    // With no map, too few samples for its grid, or under 2 samples a side, the tile is a flat 2 x
    // 2 grid, so collision_mesh can divide by nx - 1 and nz - 1.
    if (!map || map->samples.size() < static_cast<std::size_t>(map->columns) * static_cast<std::size_t>(map->rows) ||
        map->columns < 2 || map->rows < 2) {
        columns = rows = 2;
        metres.assign(4, 0.0f);
        return true;
    }
    columns = map->columns;
    rows = map->rows;
    metres.resize(map->samples.size());
    // A sample of 0.5 with size.y 20 stands 10 m up; the clamp keeps heights within 0 to size.y.
    for (std::size_t i = 0; i < metres.size(); ++i) metres[i] = std::clamp(map->samples[i], 0.0f, 1.0f) * size.y;
    return true;
}

bool Terrain::collision_mesh(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
    std::vector<float> h;
    int nx = 0, nz = 0;
    glm::vec3 extent;
    height_field(h, nx, nz, extent);
    const float dx = extent.x / static_cast<float>(nx - 1), dz = extent.z / static_cast<float>(nz - 1);
    // Indices start after the vertices already in the list, so the tile can be appended to other
    // geometry.
    const int base = static_cast<int>(vertices.size());
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x)
            vertices.emplace_back(static_cast<float>(x) * dx, h[static_cast<std::size_t>(z * nx + x)], static_cast<float>(z) * dz);
    // The same diagonal as the drawn mesh and the physics height field: (x + 1, z) to (x, z + 1).
    for (int z = 0; z + 1 < nz; ++z)
        for (int x = 0; x + 1 < nx; ++x) {
            // With base 0 and nx 3, the cell at x 1, z 0 has a 1, b 2, c 4, d 5: triangles 1, 4, 2
            // and 2, 4, 5.
            const int a = base + z * nx + x, b = a + 1, c = a + nx, d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    return true;
}

void Terrain::check(SceneCheck& report) {
    // Written as negated comparisons so that a NaN extent is reported too.
    if (!(size.x > 0.0f) || !(size.z > 0.0f) || !(size.y >= 0.0f))
        report.error("/size", "a terrain's x and z extents must be above 0 and its max height at least 0");
    if (!texture.empty())
        if (std::string problem = report.asset_problem(texture, AssetKind::texture); !problem.empty())
            report.error("/texture", "the texture \"" + texture + "\" " + problem);
    if (heights.empty()) {
        // Drops a map held from before, so an empty name gives flat ground.
        height_map_.reset();
        return;
    }
    std::string why;
    height_map_ = report.height_map(heights, why);
    if (!height_map_) report.error("/heights", "the height map \"" + heights + "\" cannot be read: " + why);
}

void Terrain::describe(Describe<Terrain>& d) {
    d.field<&Terrain::size>("size");
    d.field<&Terrain::heights>("heights");
    d.field<&Terrain::texture>("texture");
    d.field<&Terrain::color>("color");
}

Terrain* active_terrain(const Scenes& scenes) {
    Terrain* found = nullptr;
    for_each_active<Terrain>(scenes, [&](Terrain& terrain) {
        found = &terrain;
        return false;
    });
    return found;
}

}  // namespace rb
