#pragma once
// The heights of a terrain tile, read from a grey picture of the scenes folder: each sample is
// the pixel's grey level, 0..1 of the tile's max height. Rows run along +z, columns along +x.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset_files.h"

namespace rb {

struct HeightMap {
    int columns = 0;
    int rows = 0;
    std::vector<float> samples;  // columns x rows, row by row, each 0..1
};

// Reads each picture once; the scene checks of every build share what was read.
class HeightMapLibrary {
public:
    explicit HeightMapLibrary(std::filesystem::path dir) : dir_(std::move(dir)), assets_(dir_) {}
    // The heights of `file` ("textures/NAME.png", relative to the scenes folder), or null with
    // `error` saying why it cannot be read (a path leaving the textures folder, by name or by a
    // link, is refused, and so is a picture beyond AssetFiles::max_height_map_side).
    std::shared_ptr<const HeightMap> get(std::string_view file, std::string& error);

    // Reads a picture file directly (tests, tools); its size is read from its header first.
    static std::shared_ptr<const HeightMap> read(const std::filesystem::path& path, std::string& error);

private:
    struct Entry {
        std::shared_ptr<const HeightMap> map;
        std::string error;
    };
    std::filesystem::path dir_;
    AssetFiles assets_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace rb
