#pragma once
// Triangle meshes on the CPU side: the primitives renderers name, OBJ files and terrain tiles.
// No GL here: the desktop front end draws them, and a MeshCollider on a renderer's entity collides
// with the same triangles.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace rb {

class AssetFiles;
class Terrain;

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    // Multiplies the renderer's colour: an OBJ face's material colour, white elsewhere. One mesh
    // of many colours is one draw.
    glm::vec3 color{1.0f};
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside
};

// "box", "sphere", "capsule", "cylinder", "plane", "quad"; nullopt for any other name.
std::optional<MeshData> primitive_mesh(std::string_view name);

// The triangles of the OBJ file `file` (relative to the scenes folder `assets` resolves; every
// shape, merged), each vertex coloured by the diffuse colour (`Kd`) of its face's material, white
// for faces before any `usemtl`. The MTL files its `mtllib` lines name are taken relative to the
// OBJ's folder and checked by `assets` as every file a scene names is. nullopt with the reason in
// `error` when either file is refused or cannot be read, the OBJ has no faces, a face names a
// vertex the file does not have, or a `usemtl` names a material no MTL file defines.
std::optional<MeshData> load_obj(const AssetFiles& assets, std::string_view file, std::string& error);

// A height grid: `heights` holds (columns x rows) grey levels 0..1, row by row from -z to +z;
// empty for a flat tile. The corner is at the origin, extending over +x and +z; texture
// coordinates repeat every 10 m.
MeshData terrain_mesh(const glm::vec3& size, const std::vector<float>& heights, int columns, int rows);

// Reads each OBJ file once; the scene checks of every build share what was read.
class MeshLibrary {
public:
    explicit MeshLibrary(std::filesystem::path dir) : dir_(std::move(dir)) {}
    // The triangles of `file` ("meshes/NAME.obj" or "models/NAME.obj", relative to the scenes
    // folder), or null with `error` saying why it cannot be read (a path leaving those folders is
    // refused).
    std::shared_ptr<const MeshData> get(std::string_view file, std::string& error);

private:
    struct Entry {
        std::shared_ptr<const MeshData> mesh;
        std::string error;
    };
    std::filesystem::path dir_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace rb
