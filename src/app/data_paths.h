#pragma once
// Where the game's data is, wherever the binary is run from: the scenes, the deployment
// settings and the font, never a path baked in at build time.

#include <string>
#include <vector>

namespace rb {

// The folders that may hold the game's data, in the order they are tried: beside the binary
// (<exe dir>, a build folder, which links the tree's folders there), <exe dir>/../share/roadbound
// (an installed game: bin/ or games/ beside share/), then roadbound/ in each folder of
// $XDG_DATA_DIRS (/usr/local/share:/usr/share when unset or empty; relative entries are
// ignored, as the base-directory rules say).
std::vector<std::string> data_dir_candidates();

// The folder holding build.json. When no candidate holds one: the place an installed game
// keeps it, so the error a reader reports names where the data was looked for.
std::string default_scenes_dir();
std::string default_settings_file();
// The TrueType font the UI is drawn with: fonts/DejaVuSans.ttf in a data folder when a package
// ships one, else the file fontconfig matches for "DejaVu Sans" (or its stand-in); empty when
// neither is there (the UI then draws with its built-in bitmap font).
std::string default_font_file();
// Where built navigation meshes are kept: $XDG_CACHE_HOME/roadbound/navmesh, else
// ~/.cache/roadbound/navmesh; empty (nothing kept) when neither variable is set.
std::string default_nav_cache_dir();

}  // namespace rb
