// The desktop renderer's frame in the play scene, in a window of software GL (run it under Xvfb
// when there is no display): BM_Draw draws the scene as a frame does, at each graphics quality,
// and waits for GL to finish; BM_Clear, the reference measured in the same run, only clears the
// same window. "allocs_per_frame" must be 0 once the scene's meshes and textures are loaded,
// "triangles" and "left_out" are the renderer's own counts of the last frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/desktop/gl.h"
#include "app/desktop/gl_renderer.h"
#include "app/desktop/window.h"
#include "bench/counting_new.h"
#include "bench/game_assets.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "game/state/StringKeys.h"
#include "game/state/scene_index.h"

namespace {

using namespace rb;

constexpr int width = 1280, height = 720;

struct Drawing {
    std::unique_ptr<Window> window;
    Log log;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<Game> game;
    std::string error;

    Drawing() {
        const bench::GameAssets& assets = bench::game_assets();
        if (!assets.library) {
            error = "the scenes cannot be read";
            return;
        }
        window = Window::open(width, height, false, false, error);
        if (!window) return;
        renderer = std::make_unique<GlRenderer>(ROADBOUND_SCENES_DIR, log);
        if (!renderer->init(error)) {
            renderer.reset();
            return;
        }
        GameOptions options;
        options.log_sink = [](LogLevel, std::string_view) {};
        game = std::make_unique<Game>(game_registry(), *assets.library, *assets.settings, options);
        game->system().set_opener([](std::string_view) {});
        game->prefs().set_int(StringKeys::Key_LevelType, 1);
        if (!game->scenes().open_now(scene_index::play)) error = "the play scene does not open";
        // The level under way: its creatures out and the car on the road.
        for (int i = 0; i < 120; ++i) game->frame(1.0f / 60.0f);
    }
};

Drawing& drawing() {
    static Drawing d;
    return d;
}

void BM_Draw(benchmark::State& state) {
    Drawing& d = drawing();
    const Camera* camera = d.game ? active_camera(d.game->scenes()) : nullptr;
    if (!d.renderer || !camera) {
        state.SkipWithError(d.error.empty() ? "the play scene has no camera" : d.error.c_str());
        return;
    }
    d.renderer->set_quality(static_cast<int>(state.range(0)));
    // The first frames load what the view needs and size the lists.
    for (int i = 0; i < 3; ++i) d.renderer->draw(d.game->scenes(), *camera, width, height);
    glFinish();
    const std::uint64_t allocations = timed_allocations(state, [&] {
        d.renderer->draw(d.game->scenes(), *camera, width, height);
        glFinish();
    });
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["triangles"] = static_cast<double>(d.renderer->last_frame().triangles);
    state.counters["left_out"] = d.renderer->last_frame().culled;
    state.counters["draw_calls"] = d.renderer->last_frame().draw_calls;
}
BENCHMARK(BM_Draw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Clear(benchmark::State& state) {
    Drawing& d = drawing();
    if (!d.renderer) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    for (auto _ : state) {
        d.renderer->clear({0.5f, 0.6f, 0.7f, 1.0f}, width, height);
        glFinish();
    }
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
