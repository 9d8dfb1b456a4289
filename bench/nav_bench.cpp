// Navigation: agents chasing a moving target through the engine, beside raw Detour doing the same
// work; and opening a scene whose ground is a navigation surface, built or read from the cache.
//
// The ground is shaped like the zombie scene's: a 200 × 200 m box collider under a NavSurface
// with 24 crate-sized obstacles on it.
//
// BM_ChaseNavLayer: a scene with a player circling at 50 m (0.2 rad/s) and N entities with a
// NavAgent and a bench component that sets the agent's destination to the player's position in
// every update, as the game's creatures do. Timed: whole engine frames (Game::frame at 60 Hz).
// BM_ChaseRawDetour: the same mesh (built by the same function from the same triangles), the same
// agents at the same places with the same crowd and agent settings, the same targets and the same
// re-routing rule (a destination that moved goes to the crowd at once when it moved more than
// Navigation::retarget_distance, else on the agent's turn every Navigation::retarget_period
// frames), driven directly: requestMoveTarget, dtCrowd::update, positions read back. The ratio
// of the two frame times is what the navigation layer costs on top of Detour.
//
// BM_OpenSceneNav/0: opening the scene without its NavSurface (the colliders alone; reference);
// /1: with it, the mesh built (empty cache); /2: with it, the mesh read from the cache.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "bench/temp_dir.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_builder.h"
#include "engine/nav/nav_ptr.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics_world.h"
#include "engine/registry.h"
#include "engine/scene_file.h"
#include "engine/settings.h"

namespace {

namespace fs = std::filesystem;

constexpr float frame_dt = 1.0f / 60.0f;
constexpr int chase_frames = 300;

glm::vec3 player_at(std::uint64_t k) {
    const double a = 0.2 * static_cast<double>(k) / 60.0;
    return {static_cast<float>(50.0 * std::cos(a)), 0.0f, static_cast<float>(50.0 * std::sin(a))};
}

// Obstacles on a 6 × 4 grid; agents never start inside one.
glm::vec3 obstacle_at(int i) { return {-75.0f + 30.0f * static_cast<float>(i % 6), 1.5f, -60.0f + 40.0f * static_cast<float>(i / 6)}; }
constexpr int obstacle_count = 24;
constexpr float obstacle_half = 2.0f;

std::vector<glm::vec3> agent_places(int n) {
    std::uint32_t s = 12345;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(-90.0 + 180.0 * static_cast<double>(s) / 4294967296.0);
    };
    std::vector<glm::vec3> out;
    while (static_cast<int>(out.size()) < n) {
        const glm::vec3 p(next(), 0.0f, next());
        bool clear = true;
        for (int i = 0; i < obstacle_count && clear; ++i) {
            const glm::vec3 o = obstacle_at(i);
            clear = std::fabs(p.x - o.x) > obstacle_half + 1.5f || std::fabs(p.z - o.z) > obstacle_half + 1.5f;
        }
        if (clear) out.push_back(p);
    }
    return out;
}

// --- bench components ---

class CirclingTarget : public rb::Component {
public:
    void update() override;
    std::uint64_t k = 0;
};

void CirclingTarget::update() { transform().set_local_position(player_at(++k)); }

class Pursuer : public rb::Component {
public:
    void start() override;
    void update() override;
    rb::Ref<rb::Entity> player;
    rb::NavAgent* agent = nullptr;
};

void Pursuer::start() { agent = entity().get_component<rb::NavAgent>(); }

void Pursuer::update() { agent->set_destination(player->transform().local_position()); }

const rb::Registry& registry() {
    static const rb::Registry instance = [] {
        rb::Registry r;
        rb::register_engine_types(r);
        r.add<CirclingTarget>("CirclingTarget");
        r.add<Pursuer>("Pursuer");
        return r;
    }();
    return instance;
}

std::string scene_text(bool surface, int agents) {
    std::string ground = "{ \"name\": \"Ground\", \"components\": [ ";
    if (surface) ground += "{ \"type\": \"NavSurface\" }, ";
    ground += "{ \"type\": \"BoxCollider\", \"fields\": { \"size\": [200, 1, 200], \"center\": [0, -0.5, 0] } } ], "
              "\"children\": [";
    for (int i = 0; i < obstacle_count; ++i) {
        const glm::vec3 o = obstacle_at(i);
        ground += std::string(i ? ", " : "") + "{ \"name\": \"Crate\", \"position\": [" + std::to_string(o.x) + ", " +
                  std::to_string(o.y) + ", " + std::to_string(o.z) +
                  "], \"components\": [ { \"type\": \"BoxCollider\", \"fields\": { \"size\": [4, 3, 4] } } ] }";
    }
    ground += "] }";
    std::string text = "{ \"entities\": [\n  " + ground +
                       ",\n  { \"name\": \"Player\", \"position\": [50, 0, 0], \"components\": [ { \"type\": "
                       "\"CirclingTarget\" } ] }";
    const std::vector<glm::vec3> places = agent_places(agents);
    for (const glm::vec3& p : places)
        text += ",\n  { \"name\": \"Zombie\", \"position\": [" + std::to_string(p.x) + ", 0, " + std::to_string(p.z) +
                "], \"components\": [ { \"type\": \"NavAgent\" }, { \"type\": \"Pursuer\" } ] }";
    return text + "\n] }\n";
}

class SceneFolder {
public:
    SceneFolder(bool surface, int agents) {
        ok_ = dir_.ok() && bench::write_file(dir_.path() / "build.json", "{ \"scenes\": [\"zombies.json\"] }\n") &&
              bench::write_file(dir_.path() / "zombies.json", scene_text(surface, agents));
        std::vector<rb::SceneError> errors;
        if (ok_) library_ = rb::SceneLibrary::load(dir_.path(), registry(), errors);
        ok_ = ok_ && library_ && errors.empty();
    }
    bool ok() const { return ok_; }
    const rb::SceneLibrary& library() const { return *library_; }
    fs::path cache() const { return dir_.path() / "cache"; }

private:
    bench::TempDir dir_{"rb-nav-bench"};
    std::unique_ptr<rb::SceneLibrary> library_;
    bool ok_ = false;
};

std::unique_ptr<rb::Game> open_game(const SceneFolder& folder) {
    rb::GameOptions options;
    options.nav_cache_dir = folder.cache().string();
    options.log_sink = [](rb::LogLevel, std::string_view) {};
    auto game = std::make_unique<rb::Game>(registry(), folder.library(), rb::Settings{}, std::move(options));
    game->scenes().open_now(0);
    return game;
}

void set_frame_counters(benchmark::State& state, int agents, int frames) {
    state.counters["agents"] = agents;
    state.counters["per_frame"] = benchmark::Counter(
        frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ChaseNavLayer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SceneFolder folder(true, n);
    if (!folder.ok()) {
        state.SkipWithError("the chase scene could not be written or read");
        return;
    }
    std::string problem;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<rb::Game> game = open_game(folder);
        rb::Entity* player = game->scenes().find("Player");
        for (const auto& root : game->scenes().roots())
            if (auto* p = root->get_component<Pursuer>()) p->player = player;
        state.ResumeTiming();
        for (int k = 0; k < chase_frames; ++k) game->frame(frame_dt);
        state.PauseTiming();
        if (game->navigation().agents_on_mesh() != n) problem = "not every agent stood on the mesh";
        game.reset();
        state.ResumeTiming();
    }
    if (!problem.empty()) state.SkipWithError(problem.c_str());
    set_frame_counters(state, n, chase_frames);
}

void BM_ChaseRawDetour(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SceneFolder folder(true, 0);
    if (!folder.ok()) {
        state.SkipWithError("the chase scene could not be written or read");
        return;
    }
    // The same triangles and the same build as the navigation layer's.
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    {
        std::unique_ptr<rb::Game> game = open_game(folder);
        game->physics().solid_triangles(*game->scenes().find("Ground"), vertices, indices);
    }
    const rb::NavBuildResult built = rb::build_nav_mesh(vertices, indices, rb::NavBuildSettings{});
    rb::NavPtr<dtNavMesh, dtFreeNavMesh> mesh(dtAllocNavMesh());
    auto* block = static_cast<unsigned char*>(dtAlloc(static_cast<int>(built.data.size()), DT_ALLOC_PERM));
    std::memcpy(block, built.data.data(), built.data.size());
    if (built.data.empty() || dtStatusFailed(mesh->init(block, static_cast<int>(built.data.size()), DT_TILE_FREE_DATA))) {
        dtFree(block);
        state.SkipWithError("the mesh could not be built");
        return;
    }
    rb::NavPtr<dtNavMeshQuery, dtFreeNavMeshQuery> query(dtAllocNavMeshQuery());
    query->init(mesh.get(), 2048);
    dtQueryFilter filter;
    filter.setIncludeFlags(rb::nav_walk_flag);
    const std::vector<glm::vec3> places = agent_places(n);

    dtCrowdAgentParams params{};
    params.radius = 0.5f;
    params.height = 2.0f;
    params.maxAcceleration = 8.0f;
    params.maxSpeed = 3.5f;
    params.collisionQueryRange = params.radius * 12.0f;
    params.pathOptimizationRange = params.radius * 30.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                         DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    params.obstacleAvoidanceType = 0;
    params.separationWeight = 2.0f;

    std::string problem;
    for (auto _ : state) {
        state.PauseTiming();
        rb::NavPtr<dtCrowd, dtFreeCrowd> crowd(dtAllocCrowd());
        int capacity = 64;
        while (capacity < n) capacity *= 2;
        crowd->init(capacity, 2.0f, mesh.get());
        dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
        avoid.velBias = 0.5f;
        avoid.adaptiveDivs = 5;
        avoid.adaptiveRings = 2;
        avoid.adaptiveDepth = 2;
        crowd->setObstacleAvoidanceParams(0, &avoid);
        std::vector<int> index(places.size(), -1);
        std::vector<glm::vec3> sent(places.size());
        std::vector<char> routed(places.size(), 0);
        std::vector<glm::vec3> positions(places.size());
        const float extents[3] = {2, 2, 2};
        int placed = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            dtPolyRef ref = 0;
            float nearest[3];
            query->findNearestPoly(&places[i].x, extents, &filter, &ref, nearest);
            if (ref) index[i] = crowd->addAgent(nearest, &params);
            placed += index[i] >= 0;
        }
        if (placed != n) problem = "not every agent stood on the mesh";
        state.ResumeTiming();
        for (std::uint64_t frame = 1; frame <= chase_frames; ++frame) {
            const glm::vec3 target = player_at(frame);
            dtPolyRef target_ref = 0;
            float target_point[3];
            const float near_extents[3] = {2, 4, 2};
            query->findNearestPoly(&target.x, near_extents, &filter, &target_ref, target_point);
            for (std::size_t i = 0; i < places.size(); ++i) {
                if (index[i] < 0) continue;
                const bool due = !routed[i] || glm::distance(target, sent[i]) > rb::Navigation::retarget_distance ||
                                 (frame + i) % rb::Navigation::retarget_period == 0;
                if (!due || !target_ref) continue;
                crowd->requestMoveTarget(index[i], target_ref, target_point);
                routed[i] = 1;
                sent[i] = target;
            }
            crowd->update(frame_dt, nullptr);
            for (std::size_t i = 0; i < places.size(); ++i)
                if (index[i] >= 0) std::memcpy(&positions[i].x, crowd->getAgent(index[i])->npos, sizeof(float) * 3);
            benchmark::DoNotOptimize(positions.data());
        }
    }
    if (!problem.empty()) state.SkipWithError(problem.c_str());
    set_frame_counters(state, n, chase_frames);
}

void BM_OpenSceneNav(benchmark::State& state) {
    const int variant = static_cast<int>(state.range(0));  // 0 no surface, 1 built, 2 from the cache
    SceneFolder folder(variant != 0, 100);
    if (!folder.ok()) {
        state.SkipWithError("the scene could not be written or read");
        return;
    }
    if (variant == 2) open_game(folder);  // fills the cache
    rb::Navigation::MeshSource source = rb::Navigation::MeshSource::none;
    double mesh_seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        if (variant == 1) fs::remove_all(folder.cache(), ec);
        rb::GameOptions options;
        options.nav_cache_dir = folder.cache().string();
        auto game = std::make_unique<rb::Game>(registry(), folder.library(), rb::Settings{}, std::move(options));
        state.ResumeTiming();
        game->scenes().open_now(0);
        state.PauseTiming();
        source = game->navigation().last_build().source;
        mesh_seconds += game->navigation().last_build().seconds;
        game.reset();
        state.ResumeTiming();
    }
    const rb::Navigation::MeshSource wanted = variant == 0   ? rb::Navigation::MeshSource::none
                                              : variant == 1 ? rb::Navigation::MeshSource::built
                                                             : rb::Navigation::MeshSource::cache;
    if (source != wanted) state.SkipWithError("the mesh did not come from where this variant expects");
    state.counters["mesh_ms"] = 1000.0 * mesh_seconds / static_cast<double>(state.iterations());
}

// Each iteration is a fresh scene and 300 frames; the small crowd gets more of them, to even out noise.
BENCHMARK(BM_ChaseNavLayer)->Arg(100)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChaseNavLayer)->Arg(1'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChaseRawDetour)->Arg(100)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChaseRawDetour)->Arg(1'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSceneNav)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
