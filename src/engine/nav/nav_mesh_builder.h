#pragma once
// Builds navigation mesh data with Recast from world-space triangles: one tile covering all the
// walkable ground, in the byte layout Detour's dtNavMesh::init takes. The bytes are what the
// mesh cache keeps.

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
};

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
