#include "engine/nav/nav_tile_check.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <recastnavigation/DetourNavMesh.h>

namespace rb {

namespace {

// The tile's parts in Detour's order, each padded to four bytes (dtNavMesh::addTile).
constexpr std::int64_t align4(std::int64_t n) { return (n + 3) & ~std::int64_t{3}; }

// Data read field by field: the bytes have no alignment of their own.
template <class T>
T at(const std::vector<unsigned char>& data, std::int64_t offset) {
    T value;
    std::memcpy(&value, data.data() + offset, sizeof(T));
    return value;
}

bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

bool near(float a, float b, float within) { return std::fabs(a - b) <= within; }

}  // namespace

std::string nav_tile_fault(const std::vector<unsigned char>& data, const glm::vec3& lo, const glm::vec3& hi,
                           const NavBuildSettings& s) {
    const auto size = static_cast<std::int64_t>(data.size());
    if (size < static_cast<std::int64_t>(sizeof(dtMeshHeader))) return "its tile is shorter than a tile header";
    const auto h = at<dtMeshHeader>(data, 0);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "its tile is not a Detour tile of this version";
    if (h.x != 0 || h.y != 0 || h.layer != 0) return "its tile is not the mesh's only tile";
    const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                          h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
    for (int c : counts)
        if (c < 0) return "its tile header holds a negative count";
    if (h.polyCount == 0 || h.vertCount < 3) return "its tile has no polygons";
    // This build makes no off-mesh links, a detail mesh per polygon and a tree of at most two
    // nodes per polygon.
    if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount) return "its tile has off-mesh links";
    if (h.detailMeshCount != h.polyCount) return "its tile's detail meshes do not match its polygons";
    if (h.bvNodeCount > 2 * static_cast<std::int64_t>(h.polyCount)) return "its tile's search tree is larger than its polygons need";

    const std::int64_t verts = align4(static_cast<std::int64_t>(sizeof(dtMeshHeader)));
    const std::int64_t polys = verts + align4(std::int64_t{12} * h.vertCount);
    const std::int64_t links = polys + align4(static_cast<std::int64_t>(sizeof(dtPoly)) * h.polyCount);
    const std::int64_t details = links + align4(static_cast<std::int64_t>(sizeof(dtLink)) * h.maxLinkCount);
    const std::int64_t detail_verts = details + align4(static_cast<std::int64_t>(sizeof(dtPolyDetail)) * h.detailMeshCount);
    const std::int64_t detail_tris = detail_verts + align4(std::int64_t{12} * h.detailVertCount);
    const std::int64_t nodes = detail_tris + align4(std::int64_t{4} * h.detailTriCount);
    const std::int64_t end = nodes + align4(static_cast<std::int64_t>(sizeof(dtBVNode)) * h.bvNodeCount);
    if (end != size) return "its tile header's counts do not match the tile's size";

    // Made for these agents and this ground.
    if (h.walkableHeight != s.agent_height || h.walkableRadius != s.agent_radius || h.walkableClimb != s.agent_climb ||
        !near(h.bvQuantFactor, 1.0f / s.cell_size, 1e-3f))
        return "its tile was built for other agents or cells";
    if (!finite3(h.bmin) || !finite3(h.bmax)) return "its tile's bounds are not finite";
    // Across, the tile spans the input's bounds; upward, it starts at the lowest input point and
    // reaches above the highest by the room agents stand in.
    const float headroom = 3.0f * s.agent_height;
    if (!near(h.bmin[0], lo.x, s.cell_size) || !near(h.bmin[2], lo.z, s.cell_size) || !near(h.bmax[0], hi.x, s.cell_size) ||
        !near(h.bmax[2], hi.z, s.cell_size) || !near(h.bmin[1], lo.y, s.cell_height) || h.bmax[1] < hi.y - s.cell_height ||
        h.bmax[1] > hi.y + headroom)
        return "its tile's bounds are not those of this ground";

    // Points lie within the bounds (a detail point may stand a cell height beyond, as built).
    auto inside = [&](const float* v) {
        return finite3(v) && v[0] >= h.bmin[0] - s.cell_size && v[0] <= h.bmax[0] + s.cell_size &&
               v[1] >= h.bmin[1] - headroom && v[1] <= h.bmax[1] + headroom && v[2] >= h.bmin[2] - s.cell_size &&
               v[2] <= h.bmax[2] + s.cell_size;
    };
    for (std::int64_t i = 0; i < h.vertCount; ++i) {
        const auto v = at<std::array<float, 3>>(data, verts + 12 * i);
        if (!inside(v.data())) return "a vertex of its tile lies outside the tile";
    }
    for (std::int64_t i = 0; i < h.detailVertCount; ++i) {
        const auto v = at<std::array<float, 3>>(data, detail_verts + 12 * i);
        if (!inside(v.data())) return "a detail vertex of its tile lies outside the tile";
    }
    auto poly_at = [&](std::int64_t i) { return at<dtPoly>(data, polys + static_cast<std::int64_t>(sizeof(dtPoly)) * i); };
    for (std::int64_t i = 0; i < h.polyCount; ++i) {
        const auto p = poly_at(i);
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.getType() != DT_POLYTYPE_GROUND)
            return "a polygon of its tile is no ground polygon";
        for (int k = 0; k < p.vertCount; ++k) {
            if (p.verts[k] >= h.vertCount) return "a polygon of its tile names a vertex it does not have";
            // An edge leads nowhere (0), to another tile (none here) or to polygon neis - 1.
            const unsigned short nei = p.neis[k];
            if ((nei & DT_EXT_LINK) != 0 || (nei != 0 && nei - 1 >= h.polyCount))
                return "a polygon of its tile names a neighbour it does not have";
        }
    }
    // Every polygon is whole from here on: its neighbours may be looked at.
    for (std::int64_t i = 0; i < h.polyCount; ++i) {
        const auto p = poly_at(i);
        // Neighbours share their edge both ways, as Recast builds them: a walk along a ray or a
        // path from one to the next then never comes back round (Detour's ray walk has no end
        // of its own).
        for (int k = 0; k < p.vertCount; ++k) {
            if (p.neis[k] == 0) continue;
            const auto q = poly_at(p.neis[k] - 1);
            const unsigned short a = p.verts[k], b = p.verts[(k + 1) % p.vertCount];
            bool shared = false;
            for (int m = 0; m < q.vertCount && !shared; ++m)
                shared = q.verts[m] == b && q.verts[(m + 1) % q.vertCount] == a && q.neis[m] == i + 1;
            if (!shared) return "two polygons of its tile do not share the edge between them";
        }
        const auto d = at<dtPolyDetail>(data, details + static_cast<std::int64_t>(sizeof(dtPolyDetail)) * i);
        if (std::int64_t{d.vertBase} + d.vertCount > h.detailVertCount || std::int64_t{d.triBase} + d.triCount > h.detailTriCount)
            return "a detail mesh of its tile names points or triangles it does not have";
        // Detour's closest point on a polygon is the nearest of its detail triangles' boundary
        // edges: with no triangle, or no edge marked as the polygon's boundary, it reads a null
        // edge. Every polygon has a boundary, so a built detail mesh marks some.
        bool boundary = false;
        for (std::int64_t t = 0; t < d.triCount; ++t) {
            const std::size_t tri = static_cast<std::size_t>(detail_tris + 4 * (std::int64_t{d.triBase} + t));
            for (int k = 0; k < 3; ++k) {
                if (data[tri + static_cast<std::size_t>(k)] >= p.vertCount + d.vertCount)
                    return "a detail triangle of its tile names a point it does not have";
                boundary = boundary || (dtGetDetailTriEdgeFlags(data[tri + 3], k) & DT_DETAIL_EDGE_BOUNDARY) != 0;
            }
        }
        if (!boundary) return "a detail mesh of its tile has no edge on its polygon's boundary";
    }
    for (std::int64_t i = 0; i < h.bvNodeCount; ++i) {
        const auto n = at<dtBVNode>(data, nodes + static_cast<std::int64_t>(sizeof(dtBVNode)) * i);
        // A leaf names its polygon; an inner node how far on its subtree ends.
        if (n.i >= 0 ? n.i >= h.polyCount : i - std::int64_t{n.i} > h.bvNodeCount)
            return "a node of its tile's search tree leads out of the tree";
    }
    return "";
}

}  // namespace rb
