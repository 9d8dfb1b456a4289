#pragma once
// Game-controller mappings beyond SDL's built-in list, so pads SDL does not know work too. SDL
// itself reads SDL_GAMECONTROLLERCONFIG (mapping lines) and SDL_GAMECONTROLLERCONFIG_FILE (a
// file) from the environment when it starts; this adds the community's gamecontrollerdb.txt
// where a player or a packager put one.

#include <string>
#include <vector>

namespace rb {

// Where a gamecontrollerdb.txt is looked for, in order: the player's
// $XDG_CONFIG_HOME/roadbound/ (~/.config/roadbound/ when unset), then beside the game's data
// (the folder holding `scenes_dir`).
std::vector<std::string> pad_mapping_files(const std::string& scenes_dir);

// Adds the mappings of every file of `files` that exists (after SDL_Init); one line per file
// read or refused, for the log.
std::vector<std::string> load_pad_mappings(const std::vector<std::string>& files);

}  // namespace rb
