#pragma once
// A terrain tile cut into square chunks, each drawable at one of several levels of detail: the
// full grid near the viewer, every second, fourth... sample farther away. Every chunk edge has a
// skirt hanging below it, so where two chunks of different detail meet no gap shows the sky.
// The layout (the index ranges) depends only on the grid's size, so tiles of one size share it;
// the vertices and the chunks' boxes are each tile's own.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/mesh_data.h"

namespace rb {

struct TerrainLayout {
    static constexpr int chunk_cells = 32;  // grid cells along a chunk's side at full detail
    static constexpr int levels = 6;        // sample steps 1, 2, 4, ... 32
    struct Range {
        std::uint32_t first = 0, count = 0;  // into `indices`
    };
    struct Chunk {
        int x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // grid samples at its corners
        std::array<Range, levels> level;
    };
    int columns = 2, rows = 2;
    std::vector<Chunk> chunks;  // row by row from -z
    // The grid sample each skirt vertex hangs from; skirt vertex i follows the grid's, at
    // columns * rows + i.
    std::vector<std::uint32_t> skirt_source;
    std::vector<std::uint32_t> indices;
};

// The layout of a grid of columns x rows samples (2 x 2 at least; smaller is taken as 2 x 2).
TerrainLayout terrain_layout(int columns, int rows);

// A tile's vertices for `layout`: the grid (the heights as in `terrain_mesh`, empty or short
// for flat), then the skirts, as deep as the coarsest level's worst step between samples.
std::vector<Vertex> terrain_vertices(const TerrainLayout& layout, const glm::vec3& size, const std::vector<float>& heights);

// Each chunk's box in the tile's space (skirts included), in the layout's order.
struct TerrainBox {
    glm::vec3 min{0.0f}, max{0.0f};
};
std::vector<TerrainBox> terrain_boxes(const TerrainLayout& layout, const std::vector<Vertex>& vertices);

// The level to draw a chunk at, seen from `eye` (tile space): full detail within
// `cell * 16 * detail` metres of its box, one level coarser each time the distance doubles.
// `detail` below 1 coarsens every level (a lower graphics setting).
int terrain_level(const TerrainBox& box, const glm::vec3& eye, float cell, float detail);

}  // namespace rb
