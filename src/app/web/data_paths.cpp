// Where the data is in the web build: the page's file system holds the scenes, the settings
// and the font under /data (packed beside the module by scripts/web); under node the commands
// are given their folders (--scenes, --settings). Caches follow $XDG_CACHE_HOME, which the page
// points at its persistent storage (app/web/main.cpp).
#include "app/data_paths.h"

#include <cstdlib>
#include <string>

namespace rb {

std::string default_scenes_dir() { return "/data/scenes"; }

std::string default_settings_file() { return "/data/config/settings.json"; }

std::string default_nav_cache_dir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/roadbound/navmesh";
    return {};
}

}  // namespace rb
