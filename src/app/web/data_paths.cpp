// Where the data is in the web build: the page's file system holds the scenes, the settings
// and the font under /data (packed beside the module by scripts/web). The headless commands
// under node see the real file system instead: there the data folder is the one they run in
// (the project's own), unless --scenes and --settings name others. Caches follow
// $XDG_CACHE_HOME, which the page points at its persistent storage (app/web/main.cpp).
#include "app/data_paths.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace rb {

namespace {

namespace fs = std::filesystem;

constexpr const char* page_data = "/data";

bool in_page() {
    std::error_code ec;
    return fs::exists(fs::path(page_data) / "scenes" / "build.json", ec);
}

}  // namespace

std::vector<std::string> data_dir_candidates() { return {in_page() ? page_data : "."}; }

std::string default_scenes_dir() { return (fs::path(data_dir_candidates().front()) / "scenes").string(); }

std::string default_settings_file() { return (fs::path(data_dir_candidates().front()) / "config" / "settings.json").string(); }

// The page ships its font; under node nothing is drawn.
std::string default_font_file() {
    std::error_code ec;
    const fs::path font = fs::path(page_data) / "fonts" / "DejaVuSans.ttf";
    return fs::exists(font, ec) ? font.string() : std::string();
}

std::string default_nav_cache_dir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/roadbound/navmesh";
    return {};
}

}  // namespace rb
