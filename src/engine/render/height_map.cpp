/*
 * Turns a grey picture into height samples and remembers the outcome by file name. A new name
 * passes the path rule, then the asset check, then the decoder, and the first that refuses leaves
 * its reason in the entry. Refusals are remembered like maps, so a picture mended on disk stays
 * refused by the same library object.
 */
#include "engine/render/height_map.h"

#include <stb_image.h>

namespace rb {

namespace {

// Only "textures/NAME.png" with a plain NAME: a scene file must not reach outside its folder.
bool plain_texture_path(std::string_view file) {
    constexpr std::string_view prefix = "textures/", suffix = ".png";
    // The <= demands at least one character of name, so front() below is valid: "textures/.png"
    // has 9 + 4 = 13 characters and is refused.
    if (file.size() <= prefix.size() + suffix.size() || file.substr(0, prefix.size()) != prefix ||
        file.substr(file.size() - suffix.size()) != suffix)
        return false;
    const std::string_view name = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
    if (name.front() == '.') return false;
    for (char c : name)
        if (c == '/' || c == '\\') return false;
    return true;
}

}  // namespace

std::shared_ptr<const HeightMap> HeightMapLibrary::read(const std::filesystem::path& path, std::string& error) {
    if (!AssetFiles::fits(path, AssetKind::height_map, error)) return nullptr;
    int columns = 0, rows = 0, channels = 0;
    // Asks for one channel of 16 bits; 8-bit pictures are widened to the full range, so 65535 is
    // the top level for them too.
    stbi_us* pixels = stbi_load_16(path.string().c_str(), &columns, &rows, &channels, 1);
    if (!pixels) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable";
        return nullptr;
    }
    auto map = std::make_shared<HeightMap>();
    map->columns = columns;
    map->rows = rows;
    const std::size_t count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    map->samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) map->samples[i] = static_cast<float>(pixels[i]) / 65535.0f;
    stbi_image_free(pixels);
    // Tested after the pixels are freed, so this return leaks nothing.
    if (columns < 2 || rows < 2) {
        error = "a height map needs at least 2 x 2 pixels";
        return nullptr;
    }
    return map;
}

std::shared_ptr<const HeightMap> HeightMapLibrary::get(std::string_view file, std::string& error) {
    if (auto it = entries_.find(file); it != entries_.end()) {
        error = it->second.error;
        return it->second.map;
    }
    Entry entry;
    if (!plain_texture_path(file)) entry.error = "a height map is a picture \"textures/NAME.png\" of the scenes folder";
    else if (const auto found = assets_.check(file, AssetKind::height_map, entry.error)) entry.map = read(*found, entry.error);
    error = entry.error;
    // Copied before the entry is moved into the table.
    auto map = entry.map;
    entries_.emplace(std::string(file), std::move(entry));
    return map;
}

}  // namespace rb
