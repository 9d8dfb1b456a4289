/*
 * Lists the paths where a mapping file may lie, without checking the disk, then separately feeds
 * those that exist to SDL and words each outcome for the log.
 */
#include "app/desktop/pad_mappings.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace rb {

std::vector<std::string> pad_mapping_files(const std::string& scenes_dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An unset, empty or relative XDG_CONFIG_HOME falls back to HOME; if that is not absolute
    // either, no player path is listed.
    if (config && *config == '/') files.push_back(std::string(config) + "/roadbound/gamecontrollerdb.txt");
    else if (home && *home == '/') files.push_back(std::string(home) + "/.config/roadbound/gamecontrollerdb.txt");
    // "data/scenes" gives "data/gamecontrollerdb.txt".
    if (!scenes_dir.empty()) files.push_back((fs::path(scenes_dir).parent_path() / "gamecontrollerdb.txt").string());
    return files;
}

std::vector<std::string> load_pad_mappings(const std::vector<std::string>& files) {
    std::vector<std::string> lines;
    for (const std::string& file : files) {
        std::error_code ec;
        // With `ec` a failed lookup counts as absent instead of throwing, so it is skipped without
        // a line.
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        const int added = SDL_GameControllerAddMappingsFromFile(file.c_str());
        if (added < 0) lines.push_back("game-controller mappings in " + file + " cannot be read: " + SDL_GetError());
        else lines.push_back(std::to_string(added) + " game-controller mappings read from " + file);
    }
    return lines;
}

}  // namespace rb
