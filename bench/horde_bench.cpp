// A 30-minute endless session of the play scene, simulated headless as `roadbound sim` runs it:
// endless play (level type 0), the vehicle standing at its start and the spawner on, so the
// creatures gather around it, the dearest place for their contacts and their crowd. The player
// is never worn down and never runs out of time: after every frame its health is made full
// again (a store, timed with the frame), and once a second, outside the timing, the HUD's
// countdown is set back to a minute (else the save-me offer or the countdown ends the level
// within a minute or two). Each minute is timed on its own: a horde
// that never stops growing makes every minute dearer than the last, while one the spawner caps
// levels off once it is full. BM_EndlessSession/creatures:0 is the same session with the
// spawner switched off, the reference the horde's cost is held to in the same run;
// creatures:2 lets the spawner keep every creature it makes (max_live raised), for 4 minutes
// only: the growth the cap ends, one more creature every 2 s.
// Counters: "creatures" the most alive at once and "creatures_end" at the end; "cpu_ms_min1",
// "cpu_ms_min2" and "cpu_ms_last" the CPU time of those game minutes; "late_over_early" the mean
// of the last third of the minutes over that of the minutes after the first up to a third (1:
// bounded; it grows with a horde that does not stop); "rss_mb_start" and "rss_mb_end" the resident memory after the opening and at the
// end; "level_over_s" the second at which the level ended or its spawner stopped (0: neither,
// for the whole session).
// Opening the scene is not timed.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <variant>
#include <vector>

#include "bench/game_assets.h"
#include "engine/game.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/play/Spaner.h"
#include "game/play/Timer.h"
#include "game/play/UIManager.h"
#include "game/register_game_types.h"
#include "game/state/StringKeys.h"

namespace {

constexpr int frames_per_second = 60;

using bench::cpu_seconds;

double rss_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double mean(const std::vector<double>& v, int first_minute, int last_minute) {
    const auto from = v.begin() + (first_minute - 1);
    const auto to = v.begin() + last_minute;
    return std::accumulate(from, to, 0.0) / static_cast<double>(to - from);
}

void BM_EndlessSession(benchmark::State& state) {
    const bench::GameAssets& a = bench::game_assets();
    if (!a.library) {
        state.SkipWithError("the game's scenes or settings could not be read");
        return;
    }
    const bool creatures = state.range(0) != 0;
    const bool capped = state.range(0) != 2;
    const int session_minutes = static_cast<int>(state.range(1));
    std::vector<double> minutes(static_cast<std::size_t>(session_minutes), 0.0);
    int most = 0, at_end = 0, level_over = 0;
    double rss_start = 0.0, rss_end = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        rb::GameOptions options;
        options.log_sink = [](rb::LogLevel, std::string_view) {};
        auto game = std::make_unique<rb::Game>(rb::game_registry(), *a.library, *a.settings, std::move(options));
        game->prefs().set_int(rb::StringKeys::Key_LevelType, 0);
        game->scenes().open_now(2);
        if (rb::Entity* spawner = game->scenes().find("Spawner")) {
            if (!creatures) spawner->set_active(false);
            if (rb::Spaner* s = spawner->get_component<rb::Spaner>(); s && !capped) s->max_live = 1'000'000;
        }
        game->frame(1.0f / frames_per_second);
        rb::Timer* countdown = nullptr;
        if (rb::Entity* hud_timer = game->scenes().find("HUD/Timer")) countdown = hud_timer->get_component<rb::Timer>();
        rss_start = rss_mb();
        state.ResumeTiming();

        level_over = 0;
        for (int minute = 0; minute < session_minutes; ++minute) {
            const double before = cpu_seconds();
            double paused = 0.0;
            for (int f = 0; f < 60 * frames_per_second; ++f) {
                const int frame = minute * 60 * frames_per_second + f;
                game->frame(1.0f / frames_per_second);
                if (rb::UIManager* ui = rb::UIManager::instance.get()) ui->ResetLife();
                if (frame % frames_per_second == 0) {
                    const double pause_start = cpu_seconds();
                    if (countdown) countdown->timer = 60.0f;
                    const int alive = game->scenes().count_by_tag("Enemy");
                    most = std::max(most, alive);
                    at_end = alive;
                    if (level_over == 0 && (rb::UIManager::dieall || !rb::Spaner::instance || !rb::Spaner::instance->spaner))
                        level_over = frame / frames_per_second + 1;
                    paused += cpu_seconds() - pause_start;
                }
            }
            minutes[static_cast<std::size_t>(minute)] += cpu_seconds() - before - paused;
        }
        state.PauseTiming();
        rss_end = rss_mb();
        game.reset();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    for (double& m : minutes) m /= runs;
    state.counters["creatures"] = most;
    state.counters["creatures_end"] = at_end;
    const int third = std::max(2, session_minutes / 3);
    state.counters["cpu_ms_min1"] = 1000.0 * minutes[0];
    state.counters["cpu_ms_min2"] = 1000.0 * minutes[1];
    state.counters["cpu_ms_last"] = 1000.0 * minutes.back();
    state.counters["late_over_early"] = mean(minutes, session_minutes - third + 1, session_minutes) / mean(minutes, 2, third);
    state.counters["rss_mb_start"] = rss_start;
    state.counters["rss_mb_end"] = rss_end;
    state.counters["level_over_s"] = level_over;
}

BENCHMARK(BM_EndlessSession)
    ->ArgNames({"creatures", "minutes"})
    ->Args({1, 30})
    ->Args({0, 30})
    ->Args({2, 4})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
