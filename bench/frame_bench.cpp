// What the frame loop costs per component, against the floor of a plain loop of virtual calls.
//
// BM_SceneFrame runs whole frames (Game::frame) of one scene whose N entities each carry one
// component with an empty update; BM_BareVirtualLoop calls an empty virtual update on N heap
// objects through a vector of unique_ptr. Both empty updates are out of line with an asm body,
// so neither call can be inlined or dropped, and the difference is what the engine adds: the
// other frame steps, the runs-check per component and where components sit in memory.
//
// Every allocation made through operator new during the timed frames is counted; the
// "allocs_per_frame" counter must read 0, since frames may not allocate.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "bench/temp_dir.h"
#include "engine/game.h"
#include "engine/registry.h"
#include "engine/scene_file.h"
#include "engine/settings.h"

// The floor: the same empty update on plain heap objects. Outside the anonymous namespace, since
// there the compiler knows every override and turns the loop's virtual call into a direct one.
namespace bench {

class BareBase {
public:
    virtual ~BareBase() = default;
    virtual void update() = 0;
};

class BareEmpty : public BareBase {
public:
    void update() override;
};

__attribute__((noinline)) void BareEmpty::update() { asm volatile(""); }

}  // namespace bench

namespace {

namespace fs = std::filesystem;

constexpr float frame_dt = 1.0f / 60.0f;  // [s] one frame at 60 Hz

// Starts are counted to check, before timing, that every component of the scene runs.
int g_starts = 0;

// A component that costs nothing but its call. The engine's loop lives in another file, so the
// call is a true virtual call there.
class EmptyUpdate : public rb::Component {
public:
    void start() override { ++g_starts; }
    void update() override;
};

__attribute__((noinline)) void EmptyUpdate::update() { asm volatile(""); }

using bench::TempDir;
using bench::write_file;

// The build (one scene) with `count` top-level entities, each carrying one EmptyUpdate.
// One scene with one template; the benchmark places `count` copies of it in code, since a scene
// file holds at most SceneLibrary::max_scene_entities entities.
bool write_scene(const fs::path& dir) {
    const std::string scene =
        "{\n  \"templates\": { \"Entity\": { \"name\": \"Entity\", \"components\": [ { \"type\": \"EmptyUpdate\" } ] } },\n"
        "  \"entities\": []\n}\n";
    return write_file(dir / "build.json", "{ \"scenes\": [\"frame.json\"] }\n") && write_file(dir / "frame.json", scene);
}

const rb::Registry& registry() {
    static const rb::Registry instance = [] {
        rb::Registry r;
        rb::register_engine_types(r);
        r.add<EmptyUpdate>("EmptyUpdate");
        return r;
    }();
    return instance;
}

void set_per_component_counters(benchmark::State& state, int count, std::uint64_t allocations) {
    const auto components = static_cast<double>(count);
    state.SetItemsProcessed(state.iterations() * count);
    // Seconds per component, shown with its unit (ns) by the reporter.
    state.counters["per_component"] =
        benchmark::Counter(components, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["allocs_total"] = benchmark::Counter(static_cast<double>(allocations));
}

void BM_SceneFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    TempDir dir("rb-frame-bench");
    if (!dir.ok() || !write_scene(dir.path())) {
        state.SkipWithError("cannot write the scene into a temporary folder");
        return;
    }
    std::vector<rb::SceneError> errors;
    std::unique_ptr<rb::SceneLibrary> library = rb::SceneLibrary::load(dir.path(), registry(), errors);
    const rb::TemplateAsset* asset = library ? library->find_template("Entity", 0) : nullptr;
    if (!library || !errors.empty() || !asset) {
        state.SkipWithError(errors.empty() ? "the scene library did not load" : errors.front().text().c_str());
        return;
    }
    rb::Game game(registry(), *library, rb::Settings{}, rb::GameOptions{});
    const std::uint64_t before_copies = g_allocations.load(std::memory_order_relaxed);
    if (game.scenes().open_now(0))
        for (int i = 0; i < count; ++i) game.scenes().instantiate(rb::TemplateRef{asset});
    if (game.scenes().roots().size() != static_cast<std::size_t>(count)) {
        state.SkipWithError("the scene did not open with every entity");
        return;
    }
    // Making N entities allocates; if the count did not move, the counting operator new is not
    // the one in use and a zero below would prove nothing.
    if (g_allocations.load(std::memory_order_relaxed) - before_copies < static_cast<std::uint64_t>(count)) {
        state.SkipWithError("operator new is not being counted");
        return;
    }
    // The first frame runs the starts; the frames after it are the steady state being measured.
    g_starts = 0;
    game.frame(frame_dt);
    if (g_starts != count) {
        state.SkipWithError("not every component started");
        return;
    }

    const std::uint64_t allocations = timed_allocations(state, [&] { game.frame(frame_dt); });
    set_per_component_counters(state, count, allocations);
}

void BM_BareVirtualLoop(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<bench::BareBase>> objects;
    objects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) objects.push_back(std::make_unique<bench::BareEmpty>());

    const std::uint64_t allocations = timed_allocations(state, [&] {
        benchmark::DoNotOptimize(objects.data());
        for (const std::unique_ptr<bench::BareBase>& object : objects) object->update();
    });
    set_per_component_counters(state, count, allocations);
}

BENCHMARK(BM_SceneFrame)->Arg(1'000)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_BareVirtualLoop)->Arg(1'000)->Arg(10'000)->Arg(100'000);

}  // namespace

BENCHMARK_MAIN();
