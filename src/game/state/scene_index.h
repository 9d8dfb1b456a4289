#pragma once
// The build indices the code opens by number, and the way most scene changes go: through the
// loading scene, which opens the scene stored under Key_Loading after its wait.

#include <cstdint>

#include "engine/game.h"
#include "game/state/StringKeys.h"

namespace rb {

namespace scene_index {
constexpr int loading = 0;
constexpr std::int32_t menu = 1;
constexpr std::int32_t play = 2;
constexpr int free_play = 4;
}  // namespace scene_index

// Stores `next` for the loading scene, then asks for the loading scene.
inline void open_through_loading(Game& game, std::int32_t next) {
    game.prefs().set_int(StringKeys::Key_Loading, next);
    game.scenes().request_open(scene_index::loading);
}

}  // namespace rb
