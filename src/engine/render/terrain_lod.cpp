/*
 * Cuts a height grid into chunks and gives each chunk one index range per level of detail, all
 * into one vertex list. terrain_layout fixes the numbering, grid samples first and skirt vertices
 * after them, and terrain_vertices has to emit vertices in that same order. terrain_boxes reads
 * positions back through the level 0 indices, so it needs the layout its vertices were made for.
 * terrain_level then picks a level from the eye's distance to such a box.
 */
#include "engine/render/terrain_lod.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace rb {

namespace {

// The samples from a to b every `step`, b always included.
void samples_between(int a, int b, int step, std::vector<int>& out) {
    out.clear();
    // Stops short of b, which is then added once: 0 to 32 by 16 gives 0, 16, 32, and 32 to 39 by
    // 16 gives 32, 39, so a short chunk still reaches its edge.
    for (int i = a; i < b; i += step) out.push_back(i);
    out.push_back(b);
}

}  // namespace

TerrainLayout terrain_layout(int columns, int rows) {
    TerrainLayout layout;
    layout.columns = std::max(columns, 2);
    layout.rows = std::max(rows, 2);
    const int nx = layout.columns, nz = layout.rows;
    const auto grid = static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz);
    auto id = [nx](int x, int z) { return static_cast<std::uint32_t>(z * nx + x); };
    // The last sample counts as a line even off the multiple of 32: with 40 columns the lines are
    // 0, 32 and 39.
    auto on_line = [](int i, int last) { return i % TerrainLayout::chunk_cells == 0 || i == last; };

    // A skirt vertex under every grid sample on a chunk's edge line.
    std::vector<std::uint32_t> skirt_of(grid, 0);
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x)
            if (on_line(x, nx - 1) || on_line(z, nz - 1)) {
                // The number is taken before the push, so it matches the sample's place in
                // skirt_source: a 2 x 2 grid has skirts 4 to 7. Inner samples keep 0, which is
                // never looked up, since chunk edges lie on these lines.
                skirt_of[id(x, z)] = static_cast<std::uint32_t>(grid + layout.skirt_source.size());
                layout.skirt_source.push_back(id(x, z));
            }

    std::vector<int> xs, zs, edge;
    for (int z0 = 0; z0 < nz - 1; z0 += TerrainLayout::chunk_cells)
        for (int x0 = 0; x0 < nx - 1; x0 += TerrainLayout::chunk_cells) {
            // Neighbours share their edge samples: 65 columns make chunks 0 to 32 and 32 to 64.
            TerrainLayout::Chunk chunk{x0, z0, std::min(x0 + TerrainLayout::chunk_cells, nx - 1),
                                       std::min(z0 + TerrainLayout::chunk_cells, nz - 1), {}};
            for (int level = 0; level < TerrainLayout::levels; ++level) {
                const int step = 1 << level;
                auto& range = chunk.level[static_cast<std::size_t>(level)];
                // Surface and skirt triangles of a level go in back to back, so one first and
                // count draws both.
                range.first = static_cast<std::uint32_t>(layout.indices.size());
                samples_between(chunk.x0, chunk.x1, step, xs);
                samples_between(chunk.z0, chunk.z1, step, zs);
                // Counter-clockwise seen from above, on the same diagonal as the full grid.
                for (std::size_t j = 0; j + 1 < zs.size(); ++j)
                    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
                        const std::uint32_t a = id(xs[i], zs[j]), b = id(xs[i + 1], zs[j]), c = id(xs[i], zs[j + 1]),
                                            d = id(xs[i + 1], zs[j + 1]);
                        layout.indices.insert(layout.indices.end(), {a, c, b, b, c, d});
                    }
                // Skirts face out of the chunk: each edge is walked so that along-edge x down
                // points outward, and the quad (top a, top b, their skirt vertices) is wound to match.
                auto skirt = [&](std::uint32_t a, std::uint32_t b) {
                    const std::uint32_t a2 = skirt_of[a], b2 = skirt_of[b];
                    layout.indices.insert(layout.indices.end(), {a, b, a2, b, b2, a2});
                };
                // Along +x, x down gives -z, out of the z0 edge. The z1 edge therefore runs
                // towards -x, x0 towards -z and x1 towards +z; reversing a walk would turn its
                // skirt inward.
                for (std::size_t i = 0; i + 1 < xs.size(); ++i) skirt(id(xs[i], chunk.z0), id(xs[i + 1], chunk.z0));
                for (std::size_t i = xs.size() - 1; i > 0; --i) skirt(id(xs[i], chunk.z1), id(xs[i - 1], chunk.z1));
                for (std::size_t j = zs.size() - 1; j > 0; --j) skirt(id(chunk.x0, zs[j]), id(chunk.x0, zs[j - 1]));
                for (std::size_t j = 0; j + 1 < zs.size(); ++j) skirt(id(chunk.x1, zs[j]), id(chunk.x1, zs[j + 1]));
                range.count = static_cast<std::uint32_t>(layout.indices.size()) - range.first;
            }
            layout.chunks.push_back(chunk);
        }
    return layout;
}

std::vector<Vertex> terrain_vertices(const TerrainLayout& layout, const glm::vec3& size, const std::vector<float>& heights) {
    const int nx = layout.columns, nz = layout.rows;
    const bool flat = heights.size() < static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz);
    auto height = [&](int x, int z) {
        if (flat) return 0.0f;
        // Lets border samples ask for neighbours outside the grid; they get the border height
        // itself.
        x = std::clamp(x, 0, nx - 1);
        z = std::clamp(z, 0, nz - 1);
        return std::clamp(heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(x)], 0.0f, 1.0f) *
               size.y;
    };
    const float dx = size.x / static_cast<float>(nx - 1);
    const float dz = size.z / static_cast<float>(nz - 1);
    std::vector<Vertex> vertices;
    vertices.reserve(static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz) + layout.skirt_source.size());
    float steepest = 0.0f;  // the largest rise from one sample to the next
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            const float h = height(x, z);
            // Looking only right and down still meets each neighbouring pair once.
            steepest = std::max({steepest, std::abs(height(x + 1, z) - h), std::abs(height(x, z + 1) - h)});
            const glm::vec3 p(static_cast<float>(x) * dx, h, static_cast<float>(z) * dz);
            // The normal leans away from the rise: heights 1 and 3 on either side in x with dx 1
            // give -1 for x before normalizing, and flat ground gives straight up.
            const glm::vec3 n = glm::normalize(glm::vec3((height(x - 1, z) - height(x + 1, z)) / (2 * dx), 1.0f,
                                                         (height(x, z - 1) - height(x, z + 1)) / (2 * dz)));
            vertices.push_back({p, n, {p.x / 10.0f, p.z / 10.0f}});
        }
    // A coarse chunk's edge may miss its fine neighbour's by up to about a step's rise per sample
    // it skips; the skirt covers that, plus a little.
    const float depth = std::min(steepest * static_cast<float>(1 << (TerrainLayout::levels - 1)), size.y) + 0.5f;
    for (const std::uint32_t source : layout.skirt_source) {
        // The copy keeps its source's normal and texture coordinates, so the skirt is shaded like
        // the edge above it. The order of skirt_source must be kept, as the indices count on it.
        Vertex v = vertices[source];
        v.position.y -= depth;
        vertices.push_back(v);
    }
    return vertices;
}

std::vector<TerrainBox> terrain_boxes(const TerrainLayout& layout, const std::vector<Vertex>& vertices) {
    std::vector<TerrainBox> boxes;
    boxes.reserve(layout.chunks.size());
    for (const TerrainLayout::Chunk& chunk : layout.chunks) {
        // The full-detail range holds every vertex the chunk's levels can use.
        const TerrainLayout::Range& r = chunk.level[0];
        // Starts inside out, so the first vertex sets both corners.
        TerrainBox box{glm::vec3(1e30f), glm::vec3(-1e30f)};
        for (std::uint32_t i = r.first; i < r.first + r.count; ++i) {
            const std::uint32_t v = layout.indices[i];
            if (v >= vertices.size()) continue;
            box.min = glm::min(box.min, vertices[v].position);
            box.max = glm::max(box.max, vertices[v].position);
        }
        // Still inside out means no vertex was found; a zero box stands in.
        if (box.min.x > box.max.x) box = {};
        boxes.push_back(box);
    }
    return boxes;
}

int terrain_level(const TerrainBox& box, const glm::vec3& eye, float cell, float detail) {
    // The clamped eye is the box's nearest point, so an eye inside the box has distance 0.
    const float distance = glm::length(glm::clamp(eye, box.min, box.max) - eye);
    // The floor keeps the division below from dividing by zero when cell or detail is 0.
    const float full = std::max(cell * 16.0f * detail, 1e-3f);
    if (!(distance >= full)) return 0;  // near, or a NaN eye: full detail
    // With cell 1 and detail 1, full is 16: 16 m gives level 1, 40 m gives 1 + floor(1.32) = 2,
    // and from 256 m on it is level 5, the coarsest.
    const int level = 1 + static_cast<int>(std::floor(std::log2(distance / full)));
    return std::clamp(level, 0, TerrainLayout::levels - 1);
}

}  // namespace rb
