#include "app/data_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace rb {

namespace fs = std::filesystem;

namespace {

// The first of <exe dir>/NAME, <exe dir>/../NAME, <exe dir>/../share/roadbound/NAME and
// <source dir>/NAME that holds `marker`.
std::string find_data(const std::string& name, const std::string& marker) {
    std::error_code ec;
    const fs::path exe_dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    std::vector<fs::path> candidates;
    if (!ec) candidates = {exe_dir / name, exe_dir / ".." / name, exe_dir / ".." / "share" / "roadbound" / name};
    candidates.push_back(fs::path(ROADBOUND_SOURCE_DIR) / name);
    for (const fs::path& c : candidates)
        if (fs::exists(c / marker, ec)) return fs::weakly_canonical(c, ec).string();
    return (fs::path(ROADBOUND_SOURCE_DIR) / name).string();
}

}  // namespace

std::string default_scenes_dir() { return find_data("scenes", "build.json"); }

std::string default_nav_cache_dir() {
    // Beside the user's other caches, never inside the scenes folder: an installed game's
    // folder is read-only.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        return (fs::path(xdg) / "roadbound" / "navmesh").string();
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return (fs::path(home) / ".cache" / "roadbound" / "navmesh").string();
    return {};
}

std::string default_log_file() {
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
        return (fs::path(xdg) / "roadbound" / "roadbound.log").string();
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return (fs::path(home) / ".local" / "state" / "roadbound" / "roadbound.log").string();
    return {};
}

std::string default_settings_file() { return (fs::path(find_data("config", "settings.json")) / "settings.json").string(); }

}  // namespace rb
