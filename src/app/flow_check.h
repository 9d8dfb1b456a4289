#pragma once
// The checks of `roadbound check` beyond reading the files: whether the scenes hold together as
// a game a player can find their way through. Every scene of the build order a player can be in
// (all but the main menu and the loading scene, which moves on by itself) must offer a way back
// to the main menu through presses, and a back key; a scene with a HUD (a level that can end)
// must have both end panels, each with a way to the main menu, and where the player can be hurt,
// a save-me offer with its video button; the mission count of every level, and of every level
// kind's task, must be one the scene's content can reach. Each finding names the scene file and a JSON pointer into it.

#include <vector>

#include "engine/scene_file.h"

namespace rb {

// The findings for every scene of `library`, which must have been read without errors.
std::vector<SceneError> check_flow(const SceneLibrary& library);

}  // namespace rb
