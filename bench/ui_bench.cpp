// What the small map costs the window's UI layer in the driving HUD of the play scene.
//
// Each iteration lays out, presses nothing on and draws the play scene's widgets into Dear
// ImGui's draw lists in memory (no GL), as the window does every frame. BM_HudWithMap draws the
// HUD as shipped, the map finding its creatures among the scene's entities; BM_HudWithoutMap the
// same HUD with the map switched off; the ratio of their times is the map's share of the UI
// frame. Both run with 40 creatures around the vehicle, 20 of them within the map's range.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/gl_renderer.h"
#include "app/desktop/pointers.h"
#include "app/desktop/ui_layer.h"
#include "app/input_steps.h"
#include "app/run_listener.h"
#include "engine/game.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"
#include "game/state/StringKeys.h"

namespace {

using namespace rb;

class Silent : public RunListener {
public:
    void started(Game&) override {}
    void acted(const std::vector<std::string>&) override {}
    void framed(float) override {}
    void finished() override {}
};

struct Hud {
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SceneLibrary> library;
    std::unique_ptr<Game> game;
    Log log;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<UiLayer> ui;
    Silent run;
    InputSteps steps;
    Pointers pointers;

    explicit Hud(bool map) {
        auto read = Settings::read_file(ROADBOUND_CONFIG_DIR "/settings.json");
        if (!std::holds_alternative<Settings>(read)) return;
        settings = std::make_unique<Settings>(std::get<Settings>(std::move(read)));
        std::vector<SceneError> errors;
        library = SceneLibrary::load(ROADBOUND_SCENES_DIR, game_registry(), *settings, errors);
        if (!errors.empty() || !library) return;
        GameOptions options;
        options.log_sink = [](LogLevel, std::string_view) {};
        game = std::make_unique<Game>(game_registry(), *library, *settings, std::move(options));
        game->prefs().set_int(StringKeys::Key_LevelType, 4);
        game->scenes().open_now(2);
        for (int i = 0; i < 30; ++i) game->frame(1.0f / 60.0f);
        // Creatures in a ring around the vehicle, every other one beyond the map's range: the
        // road's lane marks, tagged and moved there (only the UI is drawn, nothing runs).
        Entity* vehicle = game->scenes().find_by_tag("Player");
        for (int i = 0; vehicle && i < 40; ++i) {
            Entity* mark = game->scenes().find("World/LaneMarks/Mark" + std::to_string(i));
            if (!mark) break;
            Entity& e = *mark;
            e.set_tag("Enemy");
            const float angle = 0.157f * static_cast<float>(i), reach = i % 2 ? 40.0f : 200.0f;
            e.transform().set_position(vehicle->transform().position() + glm::vec3(std::sin(angle) * reach, 0, std::cos(angle) * reach));
        }
        if (!map)
            if (Entity* radar = game->scenes().find("MissionHUD/Radar")) radar->set_active(false);
        game->frame(1.0f / 60.0f);
        steps.attach(*game, run);
        renderer = std::make_unique<GlRenderer>(ROADBOUND_SCENES_DIR, log);
        ui = std::make_unique<UiLayer>(*renderer, ROADBOUND_FONT_FILE);
        ui->load_fonts();
    }

    void draw() {
        ImGui::NewFrame();
        ui->draw(game->scenes(), nullptr, 1280, 720, pointers, UiLayer::Input::live, steps);
        ImGui::EndFrame();
    }
};

void run(benchmark::State& state, bool map) {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no settings file in the working folder
    ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
    {
        Hud hud(map);
        if (!hud.ui) {
            state.SkipWithError("the play scene cannot be opened");
        } else {
            for (auto _ : state) hud.draw();
        }
    }
    ImGui::DestroyContext();
}

void BM_HudWithMap(benchmark::State& state) { run(state, true); }
void BM_HudWithoutMap(benchmark::State& state) { run(state, false); }

BENCHMARK(BM_HudWithMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudWithoutMap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
