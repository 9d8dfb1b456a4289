#pragma once
// Builds navigation mesh data with Recast from world-space triangles: one tile covering all the
// walkable ground, in the byte layout Detour's dtNavMesh::init takes. The bytes are what the
// mesh cache keeps.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace rb {

// What the mesh is built for. Every field feeds the cache key, so changing one rebuilds.
struct NavBuildSettings {
    float cell_size = 0.3f;    // [m] horizontal voxel size
    float cell_height = 0.1f;  // [m] vertical voxel size: surface heights come out within it
    float agent_radius = 0.5f;
    float agent_height = 2.0f;
    float agent_climb = 0.4f;          // [m] highest step walked up
    float agent_max_slope = 45.0f;     // [degrees]
    float region_min_size = 8.0f;      // [cells] islands narrower than this are dropped
    float region_merge_size = 20.0f;   // [cells]
    float edge_max_length = 12.0f;     // [m]
    float edge_max_error = 1.3f;       // [cells]
    float detail_sample_distance = 6.0f;  // [cells]
    float detail_max_error = 1.0f;        // [cell heights]: of the detail mesh

    // Limits of one build. Not in the cache key: they refuse a build, they never change a mesh.
    // The default cell count is eight times the largest ground of the game's scenes (467,000).
    long long max_cells = 4'000'000;           // a 600 × 600 m ground at 0.3 m cells
    double max_seconds = 5.0;                  // checked between stages and every few triangles
    std::size_t max_span_bytes = 512u << 20;   // the height field's columns and spans
};

// [m] Walkable ground lies within this of the origin on every axis. Recast finds cells in float
// arithmetic, and at 2^23 m (8,388,608) float's spacing reaches 1 m, more than three cells: its
// rasteriser then writes past its clipping buffers (a 40 m box at 8.38e6 m builds, at 8.4e6 m
// it smashes the stack). Within 2^16 m the spacing is 7.8 mm, 1/38 of a cell and a quarter of
// a walker's step in a frame at 60 frames a second.
inline constexpr float nav_max_coordinate = 65536.0f;

// "" when every point is finite and within nav_max_coordinate of the origin; otherwise what is
// wrong, naming the farthest point.
std::string nav_ground_fault(const std::vector<glm::vec3>& vertices);
// "" when ground spanning `lo`…`hi` makes no more cells than settings.max_cells; otherwise how
// many it makes.
std::string nav_size_fault(const glm::vec3& lo, const glm::vec3& hi, const NavBuildSettings& settings);

// The polygon flag every walkable polygon carries: Detour's default filter skips polygons whose
// flags are zero.
inline constexpr std::uint16_t nav_walk_flag = 1;

struct NavBuildResult {
    std::vector<unsigned char> data;  // empty when nothing walkable was found or the build failed
    int polygons = 0;
    std::string problem;  // why the data is empty; "" when it is not
};

NavBuildResult build_nav_mesh(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                              const NavBuildSettings& settings);

}  // namespace rb
