// What drawing between physics steps costs: the world matrices of N parts riding on moving
// bodies (and as many on entities that stand still) taken through DrawnPoses, against the same
// world matrices taken plainly, and the per-frame set-up of the drawn poses from the last step.
//
// Every allocation made through operator new during the timed work is counted; the
// "allocs_per_frame" counter must read 0, since frames may not allocate.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "bench/temp_dir.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/physics_world.h"
#include "engine/registry.h"
#include "engine/scene_file.h"
#include "engine/settings.h"

namespace {

namespace fs = std::filesystem;
using bench::TempDir;
using bench::write_file;

constexpr int parts_per_entity = 4;

// A moving body with four parts, and a prop with four parts that stands still.
bool write_scene(const fs::path& dir) {
    const std::string parts = R"([ { "name": "A", "position": [1, 0, 0] }, { "name": "B", "position": [-1, 0, 0] },
                                   { "name": "C", "position": [0, 1, 0] }, { "name": "D", "position": [0, 0, 1] } ])";
    const std::string scene = R"({ "templates": {
        "Mover": { "name": "Mover", "components": [
            { "type": "Body", "fields": { "use_gravity": false, "velocity": [0, 0, 5], "angular_velocity": [0, 30, 0] } },
            { "type": "SphereCollider", "fields": { "radius": 0.5 } } ], "children": )" + parts + R"( },
        "Prop": { "name": "Prop", "children": )" + parts + R"( } },
      "entities": [] })";
    return write_file(dir / "build.json", "{ \"scenes\": [\"drawn.json\"] }\n") && write_file(dir / "drawn.json", scene);
}

struct World {
    TempDir dir{"rb-drawn-bench"};
    std::unique_ptr<rb::SceneLibrary> library;
    std::unique_ptr<rb::Game> game;
    std::vector<const rb::Transform*> parts;
    std::string error;

    explicit World(int movers) {
        std::vector<rb::SceneError> errors;
        if (!dir.ok() || !write_scene(dir.path())) {
            error = "cannot write the scene into a temporary folder";
            return;
        }
        static const rb::Registry registry = [] {
            rb::Registry r;
            rb::register_engine_types(r);
            return r;
        }();
        library = rb::SceneLibrary::load(dir.path(), registry, errors);
        if (!library || !errors.empty()) {
            error = errors.empty() ? "the scene library did not load" : errors.front().text();
            return;
        }
        game = std::make_unique<rb::Game>(registry, *library, rb::Settings{}, rb::GameOptions{});
        if (!game->scenes().open_now(0)) {
            error = "the scene did not open";
            return;
        }
        for (const char* name : {"Mover", "Prop"})
            for (int i = 0; i < movers; ++i) {
                const rb::TemplateAsset* asset = library->find_template(name, 0);
                rb::Entity* e = asset ? game->scenes().instantiate(rb::TemplateRef{asset}, {3.0f * static_cast<float>(i), name[0] == 'M' ? 0.0f : 10.0f, 0.0f},
                                                                   glm::quat(1, 0, 0, 0))
                                      : nullptr;
                if (!e) {
                    error = "a copy was not made";
                    return;
                }
                for (std::size_t c = 0; c < e->child_count(); ++c) parts.push_back(&e->child(c)->transform());
            }
        // Frames of 1/60 s against steps of 1/50 s: a step has run and a share is left.
        for (int i = 0; i < 10; ++i) game->frame(1.0f / 60.0f);
        if (game->drawn_poses().moving_count() != static_cast<std::size_t>(movers)) error = "not every body moved in the last step";
    }
};

void set_counters(benchmark::State& state, std::size_t items, std::uint64_t allocations) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(items));
    state.counters["per_item"] =
        benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

// The reference: each part's world matrix as the renderer took it before.
void BM_PlainMatrices(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
    const std::uint64_t allocations = timed_allocations(state, [&] {
        for (const rb::Transform* t : w.parts) benchmark::DoNotOptimize(t->world_matrix());
    });
    set_counters(state, w.parts.size(), allocations);
}

// The same parts' matrices as drawn: half ride on moving bodies, half stand still.
void BM_DrawnMatrices(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
    const rb::DrawnPoses& drawn = w.game->drawn_poses();
    const std::uint64_t allocations = timed_allocations(state, [&] {
        for (const rb::Transform* t : w.parts) benchmark::DoNotOptimize(drawn.matrix(*t));
    });
    set_counters(state, w.parts.size(), allocations);
}

// A frame's set-up: the last step's bodies, their drawn poses worked out and sorted.
void BM_BeginFrame(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
    rb::DrawnPoses& drawn = w.game->drawn_poses();
    const std::vector<rb::SteppedPose>& stepped = w.game->physics().last_step();
    const std::uint64_t allocations = timed_allocations(state, [&] { drawn.begin_frame(stepped, 0.5f); });
    set_counters(state, stepped.size(), allocations);
}

BENCHMARK(BM_PlainMatrices)->Arg(100)->Arg(1'000);
BENCHMARK(BM_DrawnMatrices)->Arg(100)->Arg(1'000);
BENCHMARK(BM_BeginFrame)->Arg(100)->Arg(1'000);

}  // namespace

BENCHMARK_MAIN();
