#pragma once
// What the benchmarks that run the game's own scenes share: the settings and the scene library,
// read once per process, and the process's CPU time.

#include <ctime>
#include <memory>
#include <variant>
#include <vector>

#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"

namespace bench {

struct GameAssets {
    std::unique_ptr<rb::Settings> settings;
    std::unique_ptr<rb::SceneLibrary> library;  // null when the scenes could not be read
};

// Read on first use from ROADBOUND_CONFIG_DIR and ROADBOUND_SCENES_DIR.
inline const GameAssets& game_assets() {
    static const GameAssets loaded = [] {
        GameAssets a;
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

// [s] of CPU the process has used.
inline double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace bench
