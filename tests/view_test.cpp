// What the renderer leaves out and how it cuts the ground: the view's planes against spheres and
// boxes, terrain tiles in chunks at levels of detail (covering the tile at every level, facing
// the right way, skirts deep enough that neighbours of any detail leave no gap), the level chosen
// by distance, and the shadow map's fit to the near part of the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "app/desktop/gl_renderer.h"
#include "engine/render/frustum.h"
#include "engine/render/light.h"
#include "engine/render/terrain_lod.h"

namespace rb {
namespace {

// A camera at the origin looking along +z (the engine's left-handed axes), 60 degrees, square.
glm::mat4 test_view_proj() {
    return glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.1f, 100.0f) *
           glm::lookAtLH(glm::vec3(0.0f), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0));
}

TEST(Frustum, SpheresAndBoxesOutsideOnePlaneAreLeftOutAndOverlapsKept) {
    const Frustum view(test_view_proj());
    // At z = 10 the side planes are tan(30) * 10 = 5.77 m off the axis.
    struct Case {
        glm::vec3 centre;
        float radius;
        bool seen;
    } cases[] = {
        {{0, 0, 10}, 1, true},     {{0, 0, -5}, 1, false},   {{0, 0, -0.5f}, 1, true},  // behind, overlapping the near plane
        {{0, 0, 150}, 10, false},  {{0, 0, 105}, 10, true},  {{20, 0, 10}, 1, false},
        {{6.5f, 0, 10}, 1, true},  {{0, -8, 10}, 1, false},  {{0, 0, 50}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << ", " << c.centre.y << ", " << c.centre.z << " r " << c.radius);
        EXPECT_EQ(view.sees({c.centre, c.radius}), c.seen);
    }
    EXPECT_TRUE(view.sees_box({-1000, -1, -1000}, {1000, 0, 1000})) << "the ground under the camera";
    EXPECT_FALSE(view.sees_box({-50, -1, 5}, {-30, 1, 20})) << "wholly left of the view";
    EXPECT_FALSE(view.sees_box({-10, -1, -30}, {10, 1, -1})) << "wholly behind";
    EXPECT_TRUE(view.sees_box({-50, -1, 5}, {3, 1, 20})) << "reaching into the view";
}

TEST(Frustum, AMeshSphereFollowsItsModelMatrixAndItsLargestScale) {
    MeshData box;
    for (const glm::vec3 p : {glm::vec3(-0.5f), glm::vec3(0.5f), glm::vec3(0.5f, -0.5f, 0.5f)}) box.vertices.push_back({p, {0, 1, 0}, {}});
    const MeshBounds b = bounds_of(box);
    EXPECT_EQ(b.centre, glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(b.radius, std::sqrt(0.75f));
    // A road: 10 m wide, 3200 m long, moved 1480 m ahead.
    const glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0f), {0, 0, 1480}), {10, 0.02f, 3200});
    const Sphere s = world_sphere(b, model);
    EXPECT_EQ(s.centre, glm::vec3(0, 0, 1480));
    EXPECT_FLOAT_EQ(s.radius, std::sqrt(0.75f) * 3200.0f);
    // Far beyond the test camera's far plane by its centre, but reaching back into the view.
    EXPECT_TRUE(Frustum(test_view_proj()).sees(s));
    EXPECT_EQ(bounds_of(MeshData{}).radius, 0.0f) << "no vertices: an empty sphere";
}

// Heights that rise and fall across the tile, steeply in places.
std::vector<float> rolling_heights(int columns, int rows) {
    std::vector<float> h;
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < columns; ++x)
            h.push_back(0.5f + 0.3f * std::sin(static_cast<float>(x) * 0.37f) * std::cos(static_cast<float>(z) * 0.23f) +
                        0.15f * std::sin(static_cast<float>(x * z) * 0.05f));
    return h;
}

struct Triangle {
    glm::vec3 a, b, c;
    glm::vec3 normal() const { return glm::cross(b - a, c - a); }
};

TEST(TerrainChunks, EveryLevelCoversTheTileOnceFacingUpWithSkirtsFacingOut) {
    struct Case {
        int columns, rows;
    } cases[] = {{129, 129}, {40, 21}, {2, 2}, {33, 65}};
    const glm::vec3 size(500, 60, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        const TerrainLayout layout = terrain_layout(c.columns, c.rows);
        const std::vector<Vertex> vertices = terrain_vertices(layout, size, rolling_heights(c.columns, c.rows));
        ASSERT_EQ(vertices.size(), static_cast<std::size_t>(c.columns * c.rows) + layout.skirt_source.size());
        for (const std::uint32_t i : layout.indices) ASSERT_LT(i, vertices.size());
        for (int level = 0; level < TerrainLayout::levels; ++level) {
            SCOPED_TRACE(testing::Message() << "level " << level);
            double ground_area = 0.0;
            for (const TerrainLayout::Chunk& chunk : layout.chunks) {
                const TerrainLayout::Range& r = chunk.level[static_cast<std::size_t>(level)];
                ASSERT_EQ(r.count % 3, 0u);
                const glm::vec3 middle((vertices[static_cast<std::size_t>(chunk.z0 * c.columns + chunk.x0)].position +
                                        vertices[static_cast<std::size_t>(chunk.z1 * c.columns + chunk.x1)].position) *
                                       0.5f);
                for (std::uint32_t i = r.first; i < r.first + r.count; i += 3) {
                    const Triangle t{vertices[layout.indices[i]].position, vertices[layout.indices[i + 1]].position,
                                     vertices[layout.indices[i + 2]].position};
                    const glm::vec3 n = t.normal();
                    if (n.y > 1e-4f) {
                        ground_area += 0.5 * n.y;  // the area seen from above
                    } else {
                        // A skirt: upright, facing away from its chunk's middle.
                        EXPECT_NEAR(n.y, 0.0f, 1e-3f);
                        const glm::vec3 centre = (t.a + t.b + t.c) / 3.0f;
                        EXPECT_GT(glm::dot(glm::vec3(n.x, 0, n.z), glm::vec3(centre.x - middle.x, 0, centre.z - middle.z)), 0.0f);
                    }
                }
            }
            EXPECT_NEAR(ground_area, static_cast<double>(size.x) * size.z, 1e-3 * size.x * size.z);
        }
    }
}

TEST(TerrainChunks, SkirtsReachBelowTheGroundAlongEveryEdgeSoNoGapShows) {
    // A neighbour of any detail meets an edge somewhere between the lowest and highest full-detail
    // heights along it: a skirt whose bottom lies below the lowest closes any gap.
    const int n = 129;
    const glm::vec3 size(500, 60, 500);
    const TerrainLayout layout = terrain_layout(n, n);
    const std::vector<Vertex> vertices = terrain_vertices(layout, size, rolling_heights(n, n));
    const auto grid = static_cast<std::uint32_t>(n * n);
    auto height = [&](int x, int z) { return vertices[static_cast<std::size_t>(z * n + x)].position.y; };
    int skirts = 0;
    for (const TerrainLayout::Chunk& chunk : layout.chunks)
        for (const TerrainLayout::Range& r : chunk.level)
            for (std::uint32_t i = r.first; i < r.first + r.count; i += 6) {
                // Skirt quads come as (a, b, a2), (b, b2, a2): a2 is a skirt vertex.
                const std::uint32_t a = layout.indices[i], b = layout.indices[i + 1], a2 = layout.indices[i + 2];
                if (a2 < grid) continue;
                ++skirts;
                const int ax = static_cast<int>(a) % n, az = static_cast<int>(a) / n, bx = static_cast<int>(b) % n,
                          bz = static_cast<int>(b) / n;
                float lowest = std::numeric_limits<float>::max();
                for (int x = std::min(ax, bx); x <= std::max(ax, bx); ++x)
                    for (int z = std::min(az, bz); z <= std::max(az, bz); ++z) lowest = std::min(lowest, height(x, z));
                const float bottom = std::max(vertices[a2].position.y, vertices[layout.indices[i + 4]].position.y);
                EXPECT_LT(bottom, lowest) << "skirt under " << ax << "," << az << " - " << bx << "," << bz;
                EXPECT_EQ(glm::vec2(vertices[a2].position.x, vertices[a2].position.z), glm::vec2(vertices[a].position.x, vertices[a].position.z))
                    << "hangs straight down";
            }
    EXPECT_GT(skirts, 0);
}

TEST(TerrainChunks, BoxesHoldTheirChunksAndLevelsCoarsenAsTheDistanceDoubles) {
    const TerrainLayout layout = terrain_layout(65, 65);
    const std::vector<Vertex> vertices = terrain_vertices(layout, {256, 40, 256}, rolling_heights(65, 65));
    const std::vector<TerrainBox> boxes = terrain_boxes(layout, vertices);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].min.x, 0.0f);
    EXPECT_EQ(boxes[0].max.x, 128.0f);
    EXPECT_EQ(boxes[3].min.z, 128.0f);
    for (const TerrainBox& b : boxes) EXPECT_LT(b.min.y, b.max.y);

    const TerrainBox box{{0, 0, 0}, {100, 10, 100}};
    struct Case {
        glm::vec3 eye;
        float detail;
        int level;
    } cases[] = {
        {{50, 5, 50}, 1, 0},     {{-63, 5, 50}, 1, 0},  {{-64, 5, 50}, 1, 1},     {{-127, 5, 50}, 1, 1},
        {{-128, 5, 50}, 1, 2},   {{-300, 5, 50}, 1, 3}, {{-5000, 5, 50}, 1, TerrainLayout::levels - 1},
        {{-64, 5, 50}, 0.5f, 2}, {{50, 70, 50}, 1, 0},  {{std::nanf(""), 0, 0}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eye.x << ", " << c.eye.y << " detail " << c.detail);
        EXPECT_EQ(terrain_level(box, c.eye, 4.0f, c.detail), c.level);
    }
}

TEST(ShadowFit, TheNearSliceOfTheViewLiesInsideTheMapWhicheverWayTheCameraLooks) {
    const float fov = 60, aspect = 16.0f / 9.0f, near_plane = 0.3f, range = 60;
    const glm::vec3 eye(12, 3, -40);
    struct Case {
        glm::vec3 light, forward;
    } cases[] = {
        {{0.5f, -0.77f, 0.4f}, {0, 0, 1}},
        {{0.5f, -0.77f, 0.4f}, {1, 0, 0}},
        {{0.5f, -0.77f, 0.4f}, {0, -1, 0.05f}},
        {{0, -1, 0}, {0, 0, 1}},  // straight down: the light's own up must not be along it
        {{0, 0, 0}, {0, 0, 1}},   // no direction: taken as straight down, never NaN
    };
    float radius = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "light " << c.light.x << "," << c.light.y << " forward " << c.forward.x << "," << c.forward.y);
        const ShadowView s = fit_shadow(c.light, eye, c.forward, fov, aspect, near_plane, range, 1024, 100);
        if (radius == 0) radius = s.radius;
        EXPECT_FLOAT_EQ(s.radius, radius) << "the same size however the camera turns";
        const glm::vec3 f = glm::normalize(c.forward);
        const glm::vec3 side = glm::normalize(glm::cross(std::abs(f.y) > 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0), f));
        const glm::vec3 up = glm::cross(f, side);
        const float tan_v = std::tan(glm::radians(fov) * 0.5f);
        for (const float d : {near_plane, range})
            for (const float sx : {-1.0f, 1.0f})
                for (const float sy : {-1.0f, 1.0f}) {
                    const glm::vec3 corner = eye + f * d + side * (sx * d * tan_v * aspect) + up * (sy * d * tan_v);
                    const glm::vec4 clip = s.view_proj * glm::vec4(corner, 1.0f);
                    for (int axis = 0; axis < 3; ++axis) {
                        EXPECT_LE(std::abs(clip[axis]), 1.0001f) << "corner at " << d << " m, axis " << axis;
                    }
                }
        // A caster 90 m toward the light from the slice's centre still falls in the map's depth.
        const glm::vec3 dir = glm::length(c.light) > 0 ? glm::normalize(c.light) : glm::vec3(0, -1, 0);
        const glm::vec4 above = s.view_proj * glm::vec4(s.centre - dir * 90.0f, 1.0f);
        EXPECT_GE(above.z, -1.0f);
    }
}

TEST(ShadowFit, TheMapMovesInWholeTexelsAsTheCameraMoves) {
    const glm::vec3 light(0.4f, -0.8f, 0.3f);
    const int resolution = 512;
    const glm::vec3 point(5, 0, 20);  // a fixed point on the ground
    const ShadowView before = fit_shadow(light, {0, 2, 0}, {0, 0, 1}, 60, 1.5f, 0.3f, 40, resolution, 50);
    for (const float step : {0.013f, 0.21f, 1.7f}) {
        SCOPED_TRACE(step);
        const ShadowView after = fit_shadow(light, {step, 2, step * 0.5f}, {0, 0, 1}, 60, 1.5f, 0.3f, 40, resolution, 50);
        ASSERT_FLOAT_EQ(after.radius, before.radius);
        const glm::vec4 a = before.view_proj * glm::vec4(point, 1.0f), b = after.view_proj * glm::vec4(point, 1.0f);
        for (int axis = 0; axis < 2; ++axis) {
            const float texels = (b[axis] - a[axis]) * static_cast<float>(resolution) * 0.5f;
            EXPECT_NEAR(texels, std::round(texels), 0.02f) << "axis " << axis;
        }
    }
}

TEST(GraphicsQuality, LowTurnsShadowsAndSmoothingOffAndEachLevelUpDrawsAtLeastAsMuch) {
    const GlRenderer::Quality low = GlRenderer::quality(0), medium = GlRenderer::quality(1), high = GlRenderer::quality(2);
    EXPECT_EQ(low.shadow_map, 0);
    EXPECT_FALSE(low.smooth_edges);
    EXPECT_GT(medium.shadow_map, 0);
    EXPECT_TRUE(high.smooth_edges);
    for (const auto& [lower, higher] : {std::pair{low, medium}, std::pair{medium, high}}) {
        EXPECT_LE(lower.shadow_map, higher.shadow_map);
        EXPECT_LE(lower.shadow_range, higher.shadow_range);
        EXPECT_LE(lower.terrain_detail, higher.terrain_detail);
        EXPECT_LE(lower.soft_shadows, higher.soft_shadows);
    }
    // A stored level out of range is the nearest one.
    EXPECT_EQ(GlRenderer::quality(-3).shadow_map, low.shadow_map);
    EXPECT_EQ(GlRenderer::quality(9).shadow_map, high.shadow_map);
}

}  // namespace
}  // namespace rb
