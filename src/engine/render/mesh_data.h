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

class Terrain;

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside
};

// "box", "sphere", "capsule", "cylinder", "plane", "quad"; nullopt for any other name.
std::optional<MeshData> primitive_mesh(std::string_view name);

// The triangles of an OBJ file (its first shape and every other, merged); nullopt with the
// reason in `error` when the file cannot be read or has no faces.
std::optional<MeshData> load_obj(const std::filesystem::path& file, std::string& error);

// A height grid: `heights` holds (columns x rows) grey levels 0..1, row by row from -z to +z;
// empty for a flat tile. The corner is at the origin, extending over +x and +z; texture
// coordinates repeat every 10 m.
MeshData terrain_mesh(const glm::vec3& size, const std::vector<float>& heights, int columns, int rows);

// Reads each OBJ file once; the scene checks of every build share what was read.
class MeshLibrary {
public:
    explicit MeshLibrary(std::filesystem::path dir) : dir_(std::move(dir)) {}
    // The triangles of `file` ("meshes/NAME.obj", relative to the scenes folder), or null with
    // `error` saying why it cannot be read (a path leaving the meshes folder is refused).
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
