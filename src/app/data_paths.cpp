/*
 * Locates the game's data and cache folders at run time from the binary's own location and the
 * environment. The scenes, settings and font lookups go through find_data(), which walks
 * data_dir_candidates() and accepts a folder only if it holds a known marker file. When that
 * fails, scenes and settings fall back to a path that may not exist, while the font falls back to
 * fontconfig or an empty string. Nothing is cached here, so each call reads the environment and
 * the disk again.
 */
#include "app/data_paths.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#if ROADBOUND_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace rb {

namespace fs = std::filesystem;

namespace {

// Empty when the link cannot be read, so callers test for that before building paths on it.
fs::path exe_dir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// The first candidate folder holding NAME/MARKER, as NAME's path; empty when none does.
std::string find_data(const std::string& name, const std::string& marker) {
    std::error_code ec;
    for (const std::string& dir : data_dir_candidates()) {
        const fs::path folder = fs::path(dir) / name;
        // Testing the marker rather than the folder lets a later candidate win over an earlier
        // folder that lacks the file. With the error_code overload, an unreadable folder counts as
        // a miss instead of throwing.
        if (fs::is_regular_file(folder / marker, ec)) return fs::weakly_canonical(folder, ec).string();
    }
    return {};
}

// Where an installed game keeps NAME, for messages when the data is nowhere.
std::string installed_place(const std::string& name) {
    // A binary at /opt/rb/bin/roadbound gives /opt/rb/share/roadbound/NAME.
    const fs::path dir = exe_dir();
    if (dir.empty()) return (fs::path("/usr/share/roadbound") / name).string();
    return (dir.parent_path() / "share" / "roadbound" / name).string();
}

#if ROADBOUND_FONTCONFIG
std::string fontconfig_match(const char* family) {
    if (!FcInit()) return {};
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (pattern) {
        // Both substitutions must precede FcFontMatch, which expects a pattern already completed
        // by the configuration and the defaults.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* path = nullptr;
            // Dear ImGui reads TrueType and OpenType outlines only, not bitmap fonts.
            FcBool outline = FcFalse;
            // The path belongs to the matched pattern, so it is copied into the string before that
            // pattern is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
                FcPatternGetBool(match, FC_OUTLINE, 0, &outline) == FcResultMatch && outline)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    return file;
}
#endif

}  // namespace

std::vector<std::string> data_dir_candidates() {
    std::vector<std::string> dirs;
    if (const fs::path dir = exe_dir(); !dir.empty()) {
        dirs.push_back(dir.string());
        dirs.push_back((dir.parent_path() / "share" / "roadbound").string());
    }
    const char* xdg = std::getenv("XDG_DATA_DIRS");
    const std::string_view list = xdg && xdg[0] ? std::string_view(xdg) : std::string_view("/usr/local/share:/usr/share");
    std::size_t start = 0;
    // "/a:/b" has size 5: the entries are 0-2 and 3-5, then start becomes 6 and the loop ends.
    // Clamping end to the size matters for the last entry, since npos + 1 would wrap to 0 and
    // start over.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string_view entry = list.substr(start, end - start);
        if (!entry.empty() && entry[0] == '/') dirs.push_back((fs::path(entry) / "roadbound").string());
        start = end + 1;
    }
    return dirs;
}

std::string default_scenes_dir() {
    const std::string found = find_data("scenes", "build.json");
    return found.empty() ? installed_place("scenes") : found;
}

std::string default_settings_file() {
    const std::string found = find_data("config", "settings.json");
    return (fs::path(found.empty() ? installed_place("config") : found) / "settings.json").string();
}

std::string default_font_file() {
    const std::string shipped = find_data("fonts", "DejaVuSans.ttf");
    if (!shipped.empty()) return (fs::path(shipped) / "DejaVuSans.ttf").string();
#if ROADBOUND_FONTCONFIG
    return fontconfig_match("DejaVu Sans:style=Book");
#else
    return {};
#endif
}

std::string default_nav_cache_dir() {
    // Beside the user's other caches, never inside the scenes folder: an installed game's
    // folder is read-only.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        return (fs::path(xdg) / "roadbound" / "navmesh").string();
    // A relative HOME is passed over like an unset one.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return (fs::path(home) / ".cache" / "roadbound" / "navmesh").string();
    return {};
}

}  // namespace rb
