/*
 * Turns loose triangles into the bytes of a single Detour navigation mesh tile. Recast marks the
 * triangles gentle enough to walk, rasterises them into a height field, filters and shrinks the
 * walkable cells, groups them into regions, traces contours and builds polygons with height
 * detail; Detour then packs the result. Each stage works on what earlier ones produced, so the
 * order matters. The first check or step that fails ends the build with a reason in problem and no
 * data.
 */
#include "engine/nav/nav_mesh_builder.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include "engine/nav/nav_ptr.h"

namespace rb {

namespace {

static_assert(sizeof(glm::vec3) == 3 * sizeof(float), "Recast reads the vertices as packed floats");

NavBuildResult failed(std::string why) {
    NavBuildResult r;
    r.problem = std::move(why);
    return r;
}

}  // namespace

NavBuildResult build_nav_mesh(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                              const NavBuildSettings& s) {
    const int vertex_count = static_cast<int>(vertices.size());
    const int triangle_count = static_cast<int>(indices.size() / 3);
    if (vertex_count == 0 || triangle_count == 0) return failed("no solid collider under a NavSurface");
    // Recast looks vertices up by these indices without checking them, so a bad one would read
    // outside the array.
    for (int index : indices)
        if (index < 0 || index >= vertex_count) return failed("a triangle names a vertex that does not exist");
    const float* verts = &vertices[0].x;

    rcConfig cfg{};
    cfg.cs = s.cell_size;
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = s.agent_max_slope;
    // Sizes in world units become whole cells, rounded to the cautious side: height and radius up,
    // climb down. With cells 0.3 wide and 0.25 high, a height of 1.9 gives 7.6 and so 8, a climb
    // of 0.4 gives 1.6 and so 1, a radius of 0.5 gives 1.67 and so 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agent_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edge_max_length / cfg.cs);
    cfg.maxSimplificationError = s.edge_max_error;
    // The settings give side lengths in cells while Recast wants areas: 8 becomes 64 cells.
    cfg.minRegionArea = static_cast<int>(s.region_min_size * s.region_min_size);
    cfg.mergeRegionArea = static_cast<int>(s.region_merge_size * s.region_merge_size);
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = s.detail_sample_distance * cfg.cs;
    cfg.detailSampleMaxError = s.detail_max_error * cfg.ch;
    rcCalcBounds(verts, vertex_count, cfg.bmin, cfg.bmax);
    // Room above the highest surface for the agents standing on it.
    cfg.bmax[1] += s.agent_height;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The grid size is rounded to the nearest cell, so ground 0.1 wide at a cell size of 0.3 has
    // width 0.
    if (cfg.width <= 0 || cfg.height <= 0) return failed("the walkable ground has no extent");
    // Beyond this a single tile's vertex indices (16 bits) overflow.
    if (static_cast<long long>(cfg.width) * cfg.height > 40'000'000LL)
        return failed("the walkable ground is too large for one tile at this cell size");

    rcContext ctx(false);
    NavPtr<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return failed("out of memory for the height field");
    // Zero is Recast's unwalkable area; the marking call changes only triangles within the slope
    // limit.
    std::vector<unsigned char> areas(static_cast<std::size_t>(triangle_count), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, vertex_count, indices.data(), triangle_count,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, vertex_count, indices.data(), areas.data(), triangle_count, *solid,
                              cfg.walkableClimb))
        return failed("the triangles could not be rasterised");
    // This filter comes first because it makes low obstacles walkable again and would undo what
    // the ledge filter removes.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    NavPtr<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return failed("out of memory for the compact height field");
    solid.reset();
    // Shrinks the ground by the agent's radius, so a path can treat the agent as a point and still
    // keep its body off walls and edges.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return failed("the walkable area could not be eroded");
    if (!rcBuildDistanceField(&ctx, *chf) || !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return failed("the walkable regions could not be built");

    NavPtr<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return failed("the region contours could not be built");
    if (contours->nconts == 0) return failed("no walkable ground wide enough for the agents");
    NavPtr<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh))
        return failed("the polygon mesh could not be built");
    NavPtr<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return failed("the detail mesh could not be built");
    if (pmesh->npolys == 0) return failed("no walkable ground wide enough for the agents");
    // Polygons store 16-bit vertex indices, with 0xffff marking an unused corner.
    if (pmesh->nverts >= 0xffff) return failed("the mesh has more vertices than one tile can hold");

    // Detour's standard query filter passes a polygon only if its flags share a bit with the
    // filter's, so one with flags 0 is not entered.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? nav_walk_flag : 0;

    // The pointers lead into pmesh and dmesh, which must live until dtCreateNavMeshData has read
    // them. Members not set here stay zero, so the tile has no off-mesh links.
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
    // Detour allocated this buffer, so its own dtFree must release it once the bytes are copied.
    result.data.assign(raw, raw + raw_size);
    dtFree(raw);
    result.polygons = pmesh->npolys;
    return result;
}

}  // namespace rb
