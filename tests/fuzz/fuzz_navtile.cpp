// Fuzz target: a navigation tile as the mesh cache hands it back. Whatever the tile check lets
// through, Detour must load and query without reading or writing past the tile. The seeds are
// the tile of tests/data/nav's arena ground (scene 1) and damaged copies of it.
#include <cstdint>
#include <cstring>
#include <vector>

#include <glm/vec3.hpp>
#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "engine/nav/nav_mesh_builder.h"
#include "engine/nav/nav_tile_check.h"

namespace {

// The arena's ground: a 30 × 30 m box 1 m thick with a 3 m wall on it.
const glm::vec3 ground_lo(-15.0f, -1.0f, -15.0f);
const glm::vec3 ground_hi(15.0f, 3.0f, 15.0f);

void query(const dtNavMesh& mesh) {
    dtNavMeshQuery* q = dtAllocNavMeshQuery();
    if (!q || dtStatusFailed(q->init(&mesh, 256))) {
        dtFreeNavMeshQuery(q);
        return;
    }
    dtQueryFilter filter;
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    const float from[3] = {-10.0f, 0.0f, -10.0f};
    const float to[3] = {10.0f, 0.0f, 10.0f};
    dtPolyRef start = 0, end = 0;
    float a[3], b[3];
    q->findNearestPoly(from, extents, &filter, &start, a);
    q->findNearestPoly(to, extents, &filter, &end, b);
    if (start && end) {
        dtPolyRef path[64];
        int count = 0;
        q->findPath(start, end, a, b, &filter, path, &count, 64);
        float corners[64 * 3];
        unsigned char flags[64];
        dtPolyRef refs[64];
        int corner_count = 0;
        if (count > 0) q->findStraightPath(a, b, path, count, corners, flags, refs, &corner_count, 64);
        float moved[3];
        dtPolyRef visited[16];
        int visited_count = 0;
        q->moveAlongSurface(start, a, b, &filter, moved, visited, &visited_count, 16);
        float t = 0.0f, normal[3];
        q->raycast(start, a, b, &filter, &t, normal, path, &count, 64);
        int around = 0;
        q->findPolysAroundCircle(start, a, 20.0f, &filter, path, nullptr, nullptr, &around, 64);
        for (int i = 0; i < around; ++i) {
            float closest[3];
            q->closestPointOnPoly(path[i], to, closest, nullptr);
        }
    }
    dtFreeNavMeshQuery(q);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> tile(data, data + size);
    if (!rb::nav_tile_fault(tile, ground_lo, ground_hi, rb::NavBuildSettings{}).empty()) return 0;
    auto* block = static_cast<unsigned char*>(dtAlloc(static_cast<int>(size), DT_ALLOC_PERM));
    dtNavMesh* mesh = dtAllocNavMesh();
    if (block && mesh) {
        std::memcpy(block, data, size);
        if (dtStatusSucceed(mesh->init(block, static_cast<int>(size), DT_TILE_FREE_DATA))) {
            block = nullptr;  // the mesh's now
            query(*mesh);
        }
    }
    dtFree(block);
    dtFreeNavMesh(mesh);
    return 0;
}
