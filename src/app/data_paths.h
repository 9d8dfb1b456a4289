#pragma once
// Where the project's scenes and settings are, wherever the binary is run from.

#include <string>

namespace rb {

// The folder holding build.json: next to the binary (installed or in a build folder), else the
// source tree the binary was built from.
std::string default_scenes_dir();
std::string default_settings_file();
// Where built navigation meshes are kept: $XDG_CACHE_HOME/roadbound/navmesh, else
// ~/.cache/roadbound/navmesh; empty (nothing kept) when neither variable is set.
std::string default_nav_cache_dir();
// The window's log of the game's diagnostic lines: $XDG_STATE_HOME/roadbound/roadbound.log, else
// ~/.local/state/roadbound/roadbound.log; empty (no file) when neither variable is set.
std::string default_log_file();

}  // namespace rb
