#pragma once
// The files a scene names by path (textures, sprites, height maps, OBJ meshes and the MTL files
// they name) and the sound clips of its sounds/ folder. Every path resolves inside the scenes
// folder, symbolic links followed, and names a regular file; each file is measured before
// anything decodes it (a picture's size from its header, a mesh's vertices and triangles by a
// count of its lines, a material file's or a clip's bytes), so a small file cannot ask for
// gigabytes. The limits are documented in docs/scene-format.md.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rb {

enum class AssetKind { texture, height_map, mesh, material, clip };

class AssetFiles {
public:
    static constexpr int max_texture_side = 4096;     // [pixels] textures and sprites
    static constexpr int max_height_map_side = 1025;  // [pixels]
    static constexpr std::uintmax_t max_mesh_bytes = 16u << 20;
    static constexpr std::uint64_t max_mesh_vertices = 1'000'000;
    static constexpr std::uint64_t max_mesh_triangles = 1'000'000;  // after polygons are cut into triangles
    static constexpr std::uintmax_t max_material_bytes = 1u << 20;  // an MTL file
    static constexpr std::uintmax_t max_clip_bytes = 64u << 20;    // about 5.8 minutes of 48 kHz stereo

    // `scenes_dir` as given; it is resolved once here.
    explicit AssetFiles(const std::filesystem::path& scenes_dir);

    // The file `relative` names, inside the scenes folder; nullopt with `error` when the path
    // is empty or absolute, leads out of the folder (through "..", or a link), or names a file
    // that is no regular file or is beyond the limits of `kind`. A missing file is no error
    // here: its reader says it cannot be read.
    std::optional<std::filesystem::path> check(std::string_view relative, AssetKind kind, std::string& error) const;

    // Measures a file already found against the limits of `kind`; false with `error` when it is
    // no regular file or beyond them. True for a missing or unreadable file, which its reader
    // reports in its own words.
    static bool fits(const std::filesystem::path& file, AssetKind kind, std::string& error);

private:
    std::filesystem::path root_;  // canonical; empty when the folder cannot be resolved
};

}  // namespace rb
