/*
 * Turns a list of triangles into the bytes of one Detour tile. build_nav_mesh first refuses input
 * that is empty, badly indexed, too far out or too large, then runs the Recast stages in a fixed
 * order: height field, filters, compact field, regions, contours, polygons, detail. Later stages
 * read what earlier ones made, so the order cannot change. The clock is checked between stages,
 * and the span memory after each batch of triangles. A refusal goes back through failed(), with
 * the reason in `problem` and no data.
 */
#include "engine/nav/nav_mesh_builder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include "engine/nav/nav_ptr.h"

namespace rb {

namespace {

// The builder hands Recast the address of the first x and Recast steps three floats per vertex, so
// padding would shift every later point.
static_assert(sizeof(glm::vec3) == 3 * sizeof(float), "Recast reads the vertices as packed floats");

NavBuildResult failed(std::string why) {
    NavBuildResult r;
    r.problem = std::move(why);
    return r;
}

// %g keeps six significant digits: 0.3f widened to double prints as 0.3, and 1234567 as
// 1.23457e+06.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", v);
    return text;
}

// Triangles rasterised between two looks at the clock and the span pools.
constexpr int triangles_per_batch = 16384;

// [bytes] the height field's columns and the span pools it has taken so far.
std::size_t span_bytes(const rcHeightfield& field) {
    // Spans are allocated a pool at a time, so pools are counted rather than spans in use, and the
    // figure grows in steps of one pool.
    std::size_t pools = 0;
    for (const rcSpanPool* p = field.pools; p; p = p->next) ++pools;
    return static_cast<std::size_t>(field.width) * static_cast<std::size_t>(field.height) * sizeof(rcSpan*) +
           pools * sizeof(rcSpanPool);
}

}  // namespace

// Far means the largest single coordinate, not the distance: (3, -70000, 5) reaches 70000 and is
// refused, while exactly 65536 passes. `at` stays null only when every coordinate is zero or the
// list is empty, and both return before it is read.
std::string nav_ground_fault(const std::vector<glm::vec3>& vertices) {
    float farthest = 0.0f;
    const glm::vec3* at = nullptr;
    for (const glm::vec3& v : vertices) {
        // Tested before the comparison below, which is false for a NaN and would let it through.
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return "the walkable ground has a point that is not finite (" + number(v.x) + ", " + number(v.y) + ", " +
                   number(v.z) + ")";
        const float reach = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
        if (reach > farthest) {
            farthest = reach;
            at = &v;
        }
    }
    if (farthest <= nav_max_coordinate) return "";
    return "the walkable ground reaches (" + number(at->x) + ", " + number(at->y) + ", " + number(at->z) +
           "); navigation holds ground within " + number(nav_max_coordinate) + " m of the origin on every axis";
}

std::string nav_size_fault(const glm::vec3& lo, const glm::vec3& hi, const NavBuildSettings& s) {
    // Recast's own count (rcCalcGridSize), in double: a huge span must not overflow an int.
    const double across = std::floor((static_cast<double>(hi.x) - lo.x) / s.cell_size + 0.5);
    // Only x and z count, since cells are columns. At 0.3 m a 600 × 600 m ground makes 2000 × 2000
    // = 4,000,000 cells, exactly the default limit, and passes.
    const double along = std::floor((static_cast<double>(hi.z) - lo.z) / s.cell_size + 0.5);
    if (across * along <= static_cast<double>(s.max_cells)) return "";
    return "the walkable ground is too large: " + number(across) + " × " + number(along) + " cells of " +
           number(s.cell_size) + " m, at most " + std::to_string(s.max_cells) + " in all";
}

NavBuildResult build_nav_mesh(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                              const NavBuildSettings& s) {
    // Recast takes int counts. Indices beyond the last full triple form no triangle (7 indices
    // make 2 triangles), though the range check below still covers them.
    const int vertex_count = static_cast<int>(vertices.size());
    const int triangle_count = static_cast<int>(indices.size() / 3);
    if (vertex_count == 0 || triangle_count == 0) return failed("no solid collider under a NavSurface");
    // Recast follows indices without checking them, so a bad one would read outside the vertex
    // array.
    for (int index : indices)
        if (index < 0 || index >= vertex_count) return failed("a triangle names a vertex that does not exist");
    if (std::string fault = nav_ground_fault(vertices); !fault.empty()) return failed(std::move(fault));
    const float* verts = &vertices[0].x;
    const auto started = std::chrono::steady_clock::now();
    // A stage cannot be interrupted, so a build may overrun max_seconds by the length of the stage
    // or batch in progress.
    auto late = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() > s.max_seconds; };
    const std::string too_long = "building the navigation mesh took more than " + number(s.max_seconds) + " s";
    const std::string too_much = "building the navigation mesh needs more than " +
                                 number(static_cast<double>(s.max_span_bytes) / (1 << 20)) + " MB";

    rcConfig cfg{};
    cfg.cs = s.cell_size;
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = s.agent_max_slope;
    // Recast wants these in voxels. Height and radius round up so that the agent gets at least the
    // clearance asked for, and climb rounds down so that no higher step is allowed. With the
    // defaults: 20 voxels high, 4 of climb, and 0.5 / 0.3 = 1.67, so 2 cells of radius.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agent_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edge_max_length / cfg.cs);
    cfg.maxSimplificationError = s.edge_max_error;
    // The settings give the side of a square and Recast wants its area: 8 becomes 64 cells, 20
    // becomes 400.
    cfg.minRegionArea = static_cast<int>(s.region_min_size * s.region_min_size);
    cfg.mergeRegionArea = static_cast<int>(s.region_merge_size * s.region_merge_size);
    // Detour's default limit for one polygon; laying out the tile fails above it.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = s.detail_sample_distance * cfg.cs;
    cfg.detailSampleMaxError = s.detail_max_error * cfg.ch;
    rcCalcBounds(verts, vertex_count, cfg.bmin, cfg.bmax);
    // Room above the highest surface for the agents standing on it.
    cfg.bmax[1] += s.agent_height;
    // The coordinate limit checked earlier keeps each side within an int here: 131,072 m at 0.3 m
    // is 436,907 cells. Their product would not fit, which is why the cell count is checked in
    // double.
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Ground narrower than half a cell rounds to none: 0.1 / 0.3 + 0.5 = 0.83, floored to 0.
    if (cfg.width <= 0 || cfg.height <= 0) return failed("the walkable ground has no extent");
    // A mesh's cost grows with its cells (a 1,890 m box would take 17 s and 2 GB to build).
    if (std::string fault = nav_size_fault(glm::vec3(cfg.bmin[0], cfg.bmin[1], cfg.bmin[2]),
                                           glm::vec3(cfg.bmax[0], cfg.bmax[1], cfg.bmax[2]), s);
        !fault.empty())
        return failed(std::move(fault));
    // Checked before allocating, as the column array alone can pass the limit: 4,000,000 cells
    // take 32 MB with 8-byte pointers.
    if (static_cast<std::size_t>(cfg.width) * static_cast<std::size_t>(cfg.height) * sizeof(rcSpan*) > s.max_span_bytes)
        return failed(too_much);

    rcContext ctx(false);
    NavPtr<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return failed("out of memory for the height field");
    // Starts at zero, the unwalkable area, because marking writes only the triangles within the
    // slope limit. Steeper ones are still rasterised and so act as obstacles.
    std::vector<unsigned char> areas(static_cast<std::size_t>(triangle_count), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, vertex_count, indices.data(), triangle_count,
                            areas.data());
    // In batches, so that a build too slow or too large stops between them.
    for (int first = 0; first < triangle_count; first += triangles_per_batch) {
        // The last batch takes the remainder: 40,000 triangles go as 16,384, 16,384 and 7,232.
        const int count = std::min(triangles_per_batch, triangle_count - first);
        if (!rcRasterizeTriangles(&ctx, verts, vertex_count, indices.data() + 3 * static_cast<std::size_t>(first),
                                  areas.data() + first, count, *solid, cfg.walkableClimb))
            return failed("the triangles could not be rasterised");
        if (span_bytes(*solid) > s.max_span_bytes) return failed(too_much);
        if (late()) return failed(too_long);
    }
    // This filter goes first because it makes low obstacles walkable, such as kerbs within the
    // climb height. The next two only take ground away, at ledges and under low ceilings, and must
    // judge those spans too.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    NavPtr<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return failed("out of memory for the compact height field");
    // Later stages read only the compact field, so the larger one is freed now to lower peak
    // memory.
    solid.reset();
    if (late()) return failed(too_long);
    // Pulls the walkable area back from walls and edges by the agent's radius, so that its centre
    // may follow a polygon's border. It comes before the regions, which must form on the shrunken
    // area.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return failed("the walkable area could not be eroded");
    if (!rcBuildDistanceField(&ctx, *chf) || !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return failed("the walkable regions could not be built");
    if (late()) return failed(too_long);

    NavPtr<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return failed("the region contours could not be built");
    // Recast reports success even when erosion and the minimum region size leave nothing, so this
    // is tested apart from the call.
    if (contours->nconts == 0) return failed("no walkable ground wide enough for the agents");
    if (late()) return failed(too_long);
    NavPtr<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh))
        return failed("the polygon mesh could not be built");
    NavPtr<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return failed("the detail mesh could not be built");
    if (pmesh->npolys == 0) return failed("no walkable ground wide enough for the agents");
    // Detour refuses such a tile too, since its vertex indices have 16 bits; testing here gives a
    // clear reason.
    if (pmesh->nverts >= 0xffff) return failed("the mesh has more vertices than one tile can hold");

    // Recast leaves the polygon flags at zero, and paths would avoid every polygon without this.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? nav_walk_flag : 0;

    // Fields not set below stay zero, which means no off-mesh links and tile (0, 0). The pointers
    // borrow from pmesh and dmesh, so both must live until the data is created.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // In metres here, unlike the voxel counts of the same names in cfg.
    params.walkableHeight = s.agent_height;
    params.walkableRadius = s.agent_radius;
    params.walkableClimb = s.agent_climb;
    std::memcpy(params.bmin, pmesh->bmin, sizeof(params.bmin));
    std::memcpy(params.bmax, pmesh->bmax, sizeof(params.bmax));
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* raw = nullptr;
    int raw_size = 0;
    if (!dtCreateNavMeshData(&params, &raw, &raw_size)) return failed("Detour could not lay out the mesh data");
    NavBuildResult result;
    // Detour allocated the block, so it is copied out and given back through dtFree.
    result.data.assign(raw, raw + raw_size);
    dtFree(raw);
    result.polygons = pmesh->npolys;
    return result;
}

}  // namespace rb
