// A 120-second driving level simulated headless, as `roadbound sim` runs it: the play scene of
// the game's own scenes at the timed loop's level 10 (a 125 s countdown), 7,200 frames of 1/60 s
// with the throttle held and the steering swung gently from side to side every 8 s, so the
// level's vehicle drives S-curves away from its start while the contact rules, the countdown,
// the spawner, the creatures and the HUD all run. The goal is under 0.24 s of CPU time per run,
// i.e. at least 500 times real time; the "x_real_time" counter gives that ratio (120 s divided
// by the CPU time of one run). Opening the scene is not timed.
// The spawner sends a creature every 2 s and a vehicle does not kill them, so a driver who
// outruns them ends the level among sixty: "creatures" is the most that were alive at once, and
// "saveme_s" the second at which they had hurt the player enough to open the save-me offer
// (0: never), which makes every creature die and, 10 s later, fails the level, so that a run
// with it measures less than a whole level. "creature_s" sums the creatures alive over the
// run's seconds: times 60 frames, the navigation agents a crowd moved.
// BM_DrivingLevel120s/creatures:0 drives the same with the spawner switched off: what the driving
// itself costs (vehicle, contact rules, countdown, HUD), the figure the 0.24 s goal is held to.
// With the creatures, their crowd is bound by Detour's own cost: nav_bench's raw dtCrowd takes
// 2.3 to 3 µs per agent and frame, so creature_s × 60 agent-frames set a floor no engine layer
// over Detour goes below. BM_ParkedLevel120s runs the scene with no input: the vehicle stands at
// its start until the creatures reach it.
// "allocs_per_frame" counts operator new in the timed frames: spawned creatures and Bullet's own
// pools allocate; steady frames do not.
// BM_OpenPlayScene opens that scene, zombies' navigation ground included: /0 with the mesh built
// (no cache), /1 with it read from a cache filled beforehand. "mesh_ms" is the mesh's share, so
// the opening without it is the time less mesh_ms.

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <memory>
#include <variant>
#include <vector>

#include "bench/counting_new.h"
#include "bench/game_assets.h"
#include "bench/temp_dir.h"
#include "engine/game.h"
#include "engine/nav/navigation.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/play/UIManager.h"
#include "game/register_game_types.h"
#include "game/state/StringKeys.h"

namespace {

constexpr int frames_per_second = 60;
constexpr int simulated_seconds = 120;

using bench::cpu_seconds;

void run_level(benchmark::State& state, bool drive, bool creatures) {
    const bench::GameAssets& a = bench::game_assets();
    if (!a.library) {
        state.SkipWithError("the game's scenes or settings could not be read");
        return;
    }
    double cpu_total = 0.0;
    int most_creatures = 0;
    int saveme_second = 0;     // of the last run
    int creature_seconds = 0;  // of the last run: creatures alive, summed over its seconds
    std::uint64_t allocations = 0;  // during the timed frames of every run
    for (auto _ : state) {
        saveme_second = 0;
        creature_seconds = 0;
        state.PauseTiming();
        rb::GameOptions options;
        options.log_sink = [](rb::LogLevel, std::string_view) {};
        auto game = std::make_unique<rb::Game>(rb::game_registry(), *a.library, *a.settings, std::move(options));
        game->prefs().set_int(rb::StringKeys::Key_LevelType, 1);
        game->prefs().set_int(rb::StringKeys::Key_Loop, 10);
        game->prefs().set_int(rb::StringKeys::Key_Levels[1].view(), 10);
        game->scenes().open_now(2);
        if (!creatures) {
            if (rb::Entity* spawner = game->scenes().find("Spawner")) spawner->set_active(false);
        }
        // The vehicle is made before the first frame.
        game->frame(1.0f / frames_per_second);
        rb::Entity* vehicle = game->scenes().find("Vehicle");
        const bool has_vehicle = vehicle != nullptr;
        const glm::vec3 start = has_vehicle ? vehicle->transform().position() : glm::vec3(0.0f);
        state.ResumeTiming();

        const double cpu_before = cpu_seconds();
        const std::uint64_t allocations_before = g_allocations.load();
        if (drive) game->input().set_axis("Vertical", 1.0f);
        for (int frame = 0; frame < frames_per_second * simulated_seconds; ++frame) {
            // Swing the steering every 8 s so the vehicle turns both ways and leaves its start behind.
            if (drive) game->input().set_axis("Horizontal", (frame / (8 * frames_per_second)) % 2 == 0 ? 0.2f : -0.2f);
            game->frame(1.0f / frames_per_second);
            // Once a second, outside the timing: how the level stands.
            if (frame % frames_per_second == 0) {
                const double cpu_paused = cpu_seconds();
                const std::uint64_t allocations_paused = g_allocations.load();
                const int alive = game->scenes().count_by_tag("Enemy");
                most_creatures = std::max(most_creatures, alive);
                creature_seconds += alive;
                if (saveme_second == 0 && rb::UIManager::dieall) saveme_second = frame / frames_per_second + 1;
                cpu_total -= cpu_seconds() - cpu_paused;
                allocations -= g_allocations.load() - allocations_paused;
            }
        }
        cpu_total += cpu_seconds() - cpu_before;
        allocations += g_allocations.load() - allocations_before;

        state.PauseTiming();
        vehicle = game->scenes().find("Vehicle");
        if (!has_vehicle || !vehicle) {
            state.SkipWithError("the play scene made no vehicle");
            return;
        }
        const bool drove = glm::length(vehicle->transform().position() - start) > 10.0f;
        game.reset();
        state.ResumeTiming();
        if (drove != drive) {
            state.SkipWithError(drive ? "the vehicle did not drive" : "the parked vehicle moved");
            return;
        }
    }
    const double per_run = cpu_total / static_cast<double>(state.iterations());
    state.counters["cpu_s_per_run"] = per_run;
    state.counters["x_real_time"] = simulated_seconds / per_run;
    state.counters["creatures"] = most_creatures;
    state.counters["saveme_s"] = saveme_second;
    state.counters["creature_s"] = creature_seconds;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * frames_per_second * simulated_seconds);
}
void BM_DrivingLevel120s(benchmark::State& state) { run_level(state, true, state.range(0) == 1); }
void BM_ParkedLevel120s(benchmark::State& state) { run_level(state, false, true); }
void BM_OpenPlayScene(benchmark::State& state) {
    const bench::GameAssets& a = bench::game_assets();
    bench::TempDir cache("rb-play-open");
    if (!a.library || !cache.ok()) {
        state.SkipWithError("the game's scenes or settings could not be read, or no cache folder");
        return;
    }
    const bool cached = state.range(0) == 1;
    auto make_game = [&] {
        rb::GameOptions options;
        options.log_sink = [](rb::LogLevel, std::string_view) {};
        if (cached) options.nav_cache_dir = cache.path().string();
        return std::make_unique<rb::Game>(rb::game_registry(), *a.library, *a.settings, std::move(options));
    };
    if (cached) make_game()->scenes().open_now(2);  // fills the cache
    double mesh_seconds = 0.0;
    bool from_where_wanted = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = make_game();
        state.ResumeTiming();
        game->scenes().open_now(2);
        state.PauseTiming();
        const rb::Navigation::BuildReport& build = game->navigation().last_build();
        mesh_seconds += build.seconds;
        from_where_wanted = from_where_wanted && build.source == (cached ? rb::Navigation::MeshSource::cache
                                                                         : rb::Navigation::MeshSource::built);
        game.reset();
        state.ResumeTiming();
    }
    if (!from_where_wanted) state.SkipWithError("the mesh did not come from where this variant expects");
    state.counters["mesh_ms"] = 1000.0 * mesh_seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_DrivingLevel120s)->ArgName("creatures")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ParkedLevel120s)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenPlayScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
