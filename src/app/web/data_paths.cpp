// Where the data is in the web build: the page's file system holds the scenes, the settings
// and the font under /data (packed beside the module by scripts/web). The headless commands
// under node see the real file system instead: there the folders are the project's own,
// relative to where the command runs, unless --scenes and --settings name others. Caches
// follow $XDG_CACHE_HOME, which the page points at its persistent storage (app/web/main.cpp).
#include "app/data_paths.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace rb {

namespace {

bool in_page() {
    std::error_code ec;
    return std::filesystem::exists("/data/scenes/build.json", ec);
}

}  // namespace

std::string default_scenes_dir() { return in_page() ? "/data/scenes" : "scenes"; }

std::string default_settings_file() { return in_page() ? "/data/config/settings.json" : "config/settings.json"; }

std::string default_nav_cache_dir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/roadbound/navmesh";
    return {};
}

}  // namespace rb
