// The open world's per-frame costs, each beside a bare reference measured in the same run.
//
// BM_TerrainSwitch: TerrainSwitch::late_update over 1,000 terrain tiles (a 40 x 25 grid, the
// viewer in the middle): the goal is <= 20 ns a tile. BM_BareCornerTest does the same arithmetic
// (one depth row, four corner depths, four squared distances) over a plain array of tiles: the
// difference is what following the tiles' references and components costs.
//
// BM_LayerRaycast: PhysicsWorld::raycast straight down onto a 500 m terrain tile of 129 x 129
// heights (a MeshCollider on the terrain: Bullet's height field). BM_RawRaycast casts the same
// rays at the same btHeightfieldTerrainShape in a bare btCollisionWorld.
//
// Run in a Release build: ./bench/world_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <glm/mat4x4.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <stb_image_write.h>

#include "bench/temp_dir.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/physics_world.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"
#include "game/world/TerrainSwitch.h"

namespace {

constexpr int grid_x = 40, grid_z = 25;  // 1,000 tiles
constexpr float tile = 100.0f;           // [m]
constexpr int samples = 129;

// Stays within 0.1 to 0.9, so scaling by 255 gives 25 to 229 after truncation and fits an unsigned
// char without wrapping.
float hill(int c, int r) { return 0.5f + 0.4f * std::sin(static_cast<float>(c) * 0.1f) * std::cos(static_cast<float>(r) * 0.07f); }

// Writes a scene and a shared height texture into its own folder, then opens the scene in a game.
// On load errors `game` stays null, so callers test it before use. Member order matters: the game
// is built on `*library`, so it is declared last and destroyed first, and the folder outlives
// both.
struct World {
    bench::TempDir dir{"world-bench"};
    std::unique_ptr<rb::SceneLibrary> library;
    std::unique_ptr<rb::Game> game;

    explicit World(const std::string& scene) {
        // The PNG writer does not create folders, so this one must exist first.
        std::filesystem::create_directories(dir.path() / "textures");
        std::vector<unsigned char> pixels(samples * samples);
        for (int r = 0; r < samples; ++r)
            for (int c = 0; c < samples; ++c)
                pixels[static_cast<std::size_t>(r * samples + c)] = static_cast<unsigned char>(hill(c, r) * 255.0f);
        stbi_write_png((dir.path() / "textures/hills.png").c_str(), samples, samples, 1, pixels.data(), samples);
        bench::write_file(dir.path() / "build.json", R"({"scenes": ["world.json"]})");
        bench::write_file(dir.path() / "world.json", scene);
        std::vector<rb::SceneError> errors;
        library = rb::SceneLibrary::load(dir.path(), rb::game_registry(), errors);
        if (!errors.empty()) return;
        game = std::make_unique<rb::Game>(rb::game_registry(), *library, rb::Settings{}, rb::GameOptions{});
        game->scenes().open_now(0);
        // One frame runs here, so the scene's first-frame work stays out of the timed loops.
        game->frame(0.02f);
    }
};

// The tiles cover 4000 x 2500 m from the origin, which puts the viewer at (2000, 1250) on a corner
// shared by four tiles. The opening text leaves the entities array open; each tile brings its own
// leading comma and the return closes the array.
std::string tiles_scene() {
    std::string s = R"({"entities": [{"name": "Viewer", "position": [2000, 2, 1250], "rotation": [0, 30, 0]},
        {"name": "Switch", "components": [{"type": "TerrainSwitch", "fields": {"attachedTransform": {"ref": "Viewer"}}}]})";
    for (int i = 0; i < grid_x; ++i)
        for (int j = 0; j < grid_z; ++j)
            s += R"(, {"name": "T", "tag": "Terrain", "position": [)" + std::to_string(i * tile) + ", 0, " +
                 std::to_string(j * tile) + R"(], "components": [{"type": "Terrain", "fields": {"size": [100, 20, 100]}}]})";
    return s + "]}";
}

void BM_TerrainSwitch(benchmark::State& state) {
    World world(tiles_scene());
    if (!world.game) {
        state.SkipWithError("the scene did not open");
        return;
    }
    auto* sw = world.game->scenes().find("Switch")->get_component<rb::TerrainSwitch>();
    // After SkipWithError the range-for loop runs no iterations, so no return is needed here.
    if (sw->terrains.size() != grid_x * grid_z) state.SkipWithError("not every tile was found");
    // Calls the component directly rather than through a game frame, so nothing else in the frame
    // is timed.
    for (auto _ : state) sw->late_update();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sw->terrains.size()));
    // Inverted rate: elapsed seconds divided by tiles handled. A 20 µs pass over 1,000 tiles shows
    // as 20n. The 1000.0 is the grid's tile count and must change with grid_x and grid_z.
    state.counters["ns_per_tile"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TerrainSwitch);

void BM_BareCornerTest(benchmark::State& state) {
    struct Tile {
        float x, z, sx, sz;
        bool on;
    };
    std::vector<Tile> tiles;
    for (int i = 0; i < grid_x; ++i)
        for (int j = 0; j < grid_z; ++j) tiles.push_back({static_cast<float>(i) * tile, static_cast<float>(j) * tile, tile, tile, true});
    glm::mat4 viewer = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(2000, 2, 1250)), glm::radians(30.0f), glm::vec3(0, 1, 0));
    for (auto _ : state) {
        const glm::mat4 inv = glm::inverse(viewer);
        // glm indexes column first, so this picks the inverse's third row, and its dot product
        // with a point is the depth along the viewer's z axis. With the 30 degree turn that is 0.5
        // * (x - 2000) + 0.866 * (z - 1250): corner (2100, 1350) gives about 137 and passes,
        // (1900, 1250) gives -50 and fails.
        const glm::vec4 row(inv[0][2], inv[1][2], inv[2][2], inv[3][2]);
        const glm::vec3 p(viewer[3]);
        // Comparing squared distances avoids a square root; a corner at exactly 1500 m still
        // counts.
        const float max2 = 1500.0f * 1500.0f;
        auto visible = [&](float x, float z) {
            if (row.x * x + row.y * p.y + row.z * z + row.w < 0.0f) return false;
            const float dx = x - p.x, dz = z - p.z;
            return dx * dx + dz * dz <= max2;
        };
        for (Tile& t : tiles) {
            // All four results are computed before the OR, so a visible first corner does not
            // spare the other three.
            const bool a = visible(t.x, t.z), b = visible(t.x + t.sx, t.z);
            const bool c = visible(t.x, t.z + t.sz), d = visible(t.x + t.sx, t.z + t.sz);
            t.on = a || b || c || d;
        }
        // Together with the clobber below, this makes the `on` flags count as read, or the
        // compiler could drop the loop that writes them.
        benchmark::DoNotOptimize(tiles.data());
        benchmark::ClobberMemory();
        viewer[3][0] += 0.0f;  // the viewer is read afresh every frame, as the component does
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tiles.size()));
    state.counters["ns_per_tile"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareCornerTest);

// Ray origins over the tile, the same sequence for both.
glm::vec3 ray_origin(int i) {
    // fmod keeps u and v below 1, so origins stay half a metre inside the 500 m tile. For i = 1
    // they are 0.618 and 0.414, giving x = 308.9 and z = 207.2.
    const float u = std::fmod(static_cast<float>(i) * 0.618034f, 1.0f), v = std::fmod(static_cast<float>(i) * 0.414214f, 1.0f);
    return {u * 499.0f + 0.5f, 100.0f, v * 499.0f + 0.5f};
}

void BM_LayerRaycast(benchmark::State& state) {
    World world(R"({"entities": [{"name": "Tile", "tag": "Terrain", "components": [
        {"type": "Terrain", "fields": {"size": [500, 60, 500], "heights": "textures/hills.png"}}, {"type": "MeshCollider"}]}]})");
    if (!world.game) {
        state.SkipWithError("the scene did not open");
        return;
    }
    const rb::PhysicsWorld& physics = world.game->physics();
    int i = 0, hits = 0;
    for (auto _ : state) {
        // The mask cycles through 1,024 origins. A ray runs from y = 100 down to -100, past the
        // whole 0 to 60 m height range, so each one should hit.
        const auto hit = physics.raycast(ray_origin(i++ & 1023), {0, -1, 0}, 200.0f);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    if (hits != static_cast<int>(state.iterations())) state.SkipWithError("a ray missed the tile");
}
BENCHMARK(BM_LayerRaycast);

void BM_RawRaycast(benchmark::State& state) {
    std::vector<float> heights(samples * samples);
    // Heights take the same byte rounding as the texture: sample (0, 0) is 0.5, becomes byte 127
    // and ends as 29.88 m.
    for (int r = 0; r < samples; ++r)
        for (int c = 0; c < samples; ++c)
            heights[static_cast<std::size_t>(r * samples + c)] =
                static_cast<float>(static_cast<unsigned char>(hill(c, r) * 255.0f)) / 255.0f * 60.0f;
    // The shape keeps a pointer to `heights` instead of copying it, so the vector must outlive it.
    // The 1 makes y the up axis.
    btHeightfieldTerrainShape shape(samples, samples, heights.data(), 0.0f, 60.0f, 1, false);
    // 129 samples span 128 cells, so each cell is 500 / 128 = 3.90625 m wide.
    shape.setLocalScaling(btVector3(500.0f / (samples - 1), 1.0f, 500.0f / (samples - 1)));
    // Precomputes height ranges for blocks of cells, letting a ray skip blocks it passes over; it
    // would need rebuilding if the heights changed.
    shape.buildAccelerator();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    btCollisionObject object;
    object.setCollisionShape(&shape);
    // Bullet centres a height field on its extents and the middle of its height range, so this
    // offset puts it at 0 to 500 m across and 0 to 60 m up, where the rays expect it.
    object.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(250, 30, 250)));
    world.addCollisionObject(&object);
    world.updateAabbs();
    int i = 0, hits = 0;
    for (auto _ : state) {
        const glm::vec3 o = ray_origin(i++ & 1023);
        const btVector3 from(o.x, o.y, o.z), to(o.x, o.y - 200.0f, o.z);
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        world.rayTest(from, to, result);
        hits += result.hasHit() ? 1 : 0;
        benchmark::DoNotOptimize(result.m_hitPointWorld);
    }
    // `object` is destroyed before `world`, so it has to leave the world first or the world would
    // keep a dangling pointer.
    world.removeCollisionObject(&object);
    if (hits != static_cast<int>(state.iterations())) state.SkipWithError("a ray missed the tile");
}
BENCHMARK(BM_RawRaycast);

}  // namespace

BENCHMARK_MAIN();
