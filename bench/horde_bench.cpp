// A 30-minute endless session of the play scene, simulated headless as `roadbound sim` runs it:
// endless play (level type 0), the throttle held and the steering swung from side to side every
// 8 s, the spawner on. Each of its minutes is timed on its own: a horde that never stops growing
// makes every minute dearer than the last, while one the spawner caps levels off once it is
// full. BM_EndlessSession30min/creatures:0 is the same session with the spawner switched off,
// the reference the horde's cost is held to in the same run.
// Counters: "creatures" the most alive at once and "creatures_end" at the end; "cpu_ms_min1",
// "cpu_ms_min5" and "cpu_ms_min30" the CPU time of those game minutes; "late_over_early" the
// mean of minutes 21-30 over that of minutes 2-10 (1: bounded; it grows with a horde that does
// not stop); "rss_mb_start" and "rss_mb_end" the resident memory after the opening and at the
// end; "level_over_s" the second at which the level ended (0: it lasted the session).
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

#include "engine/game.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"
#include "game/state/StringKeys.h"

namespace {

constexpr int frames_per_second = 60;
constexpr int session_minutes = 30;

struct Assets {
    std::unique_ptr<rb::Settings> settings;
    std::unique_ptr<rb::SceneLibrary> library;
};

const Assets& assets() {
    static const Assets loaded = [] {
        Assets a;
        auto read = rb::Settings::read_file(ROADBOUND_CONFIG_DIR "/settings.json");
        if (auto* s = std::get_if<rb::Settings>(&read)) a.settings = std::make_unique<rb::Settings>(std::move(*s));
        else return a;
        std::vector<rb::SceneError> errors;
        a.library = rb::SceneLibrary::load(ROADBOUND_SCENES_DIR, rb::game_registry(), *a.settings, errors);
        if (!errors.empty()) a.library.reset();
        return a;
    }();
    return loaded;
}

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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

void BM_EndlessSession30min(benchmark::State& state) {
    const Assets& a = assets();
    if (!a.library) {
        state.SkipWithError("the game's scenes or settings could not be read");
        return;
    }
    const bool creatures = state.range(0) == 1;
    std::vector<double> minutes(session_minutes, 0.0);
    int most = 0, at_end = 0, level_over = 0;
    double rss_start = 0.0, rss_end = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        rb::GameOptions options;
        options.log_sink = [](rb::LogLevel, std::string_view) {};
        auto game = std::make_unique<rb::Game>(rb::game_registry(), *a.library, *a.settings, std::move(options));
        game->prefs().set_int(rb::StringKeys::Key_LevelType, 0);
        game->scenes().open_now(2);
        if (!creatures)
            if (rb::Entity* spawner = game->scenes().find("Spawner")) spawner->set_active(false);
        game->frame(1.0f / frames_per_second);
        rss_start = rss_mb();
        state.ResumeTiming();

        level_over = 0;
        game->input().set_axis("Vertical", 1.0f);
        for (int minute = 0; minute < session_minutes; ++minute) {
            const double before = cpu_seconds();
            double paused = 0.0;
            for (int f = 0; f < 60 * frames_per_second; ++f) {
                const int frame = minute * 60 * frames_per_second + f;
                game->input().set_axis("Horizontal", (frame / (8 * frames_per_second)) % 2 == 0 ? 0.2f : -0.2f);
                game->frame(1.0f / frames_per_second);
                if (frame % frames_per_second == 0) {
                    const double pause_start = cpu_seconds();
                    const int alive = game->scenes().count_by_tag("Enemy");
                    most = std::max(most, alive);
                    at_end = alive;
                    if (level_over == 0 && game->scenes().index() != 2) level_over = frame / frames_per_second;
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
    state.counters["cpu_ms_min1"] = 1000.0 * minutes[0];
    state.counters["cpu_ms_min5"] = 1000.0 * minutes[4];
    state.counters["cpu_ms_min30"] = 1000.0 * minutes[29];
    state.counters["late_over_early"] = mean(minutes, 21, 30) / mean(minutes, 2, 10);
    state.counters["rss_mb_start"] = rss_start;
    state.counters["rss_mb_end"] = rss_end;
    state.counters["level_over_s"] = level_over;
}

BENCHMARK(BM_EndlessSession30min)->ArgName("creatures")->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
