#pragma once
// Draws the 3D scene seen by a Camera with OpenGL 3.3: renderers and terrain tiles, lit by the
// scene's directional light and ambient, fogged toward the camera's far plane. Renderers of
// one mesh and texture are drawn together in one instanced call; colours, texture placement
// and material vectors travel per instance. The per-frame lists keep their capacity, so a
// steady scene allocates nothing while it draws.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "app/desktop/gl_particles.h"
#include "engine/render/mesh_data.h"

namespace rb {

class Camera;
class Log;
class Scenes;

class GlRenderer {
public:
    // Mesh and texture paths in scenes are relative to `scenes_dir`; problems go to `log`.
    GlRenderer(std::filesystem::path scenes_dir, const Log& log);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current GL context; false with the reason when the shaders do not build.
    bool init(std::string& error);

    // Clears to `camera`'s background and draws the scene into a viewport of width x height.
    void draw(const Scenes& scenes, const Camera& camera, int width, int height);
    void clear(const glm::vec4& colour, int width, int height);

    // A texture from a PNG file inside the scenes folder, loaded once; 0 when it cannot be
    // read (one warning per path, or none for a file that is simply absent when `warn_absent`
    // is false).
    unsigned texture(std::string_view relative_path, bool warn_absent = true);

    struct Stats {
        int draw_calls = 0;
        int instances = 0;
    };
    const Stats& last_frame() const { return stats_; }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int index_count = 0;
        bool two_sided = false;
    };
    struct Instance {
        glm::mat4 model;
        glm::vec4 color;
        glm::vec4 uv;  // offset x, y; scale x, y
    };
    struct Item {
        std::uint64_t key;  // transparency, mesh, texture: the draw order and the batches
        Instance instance;
    };
    struct TerrainMesh {
        std::string heights;
        glm::vec3 size;
        int mesh;
    };
    // Transparent lookups by string_view, so a frame builds no strings.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    template <class V>
    using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

    struct Program {
        unsigned id = 0;
        int view_proj = -1, camera = -1, light_dir = -1, light_color = -1, ambient = -1, fog_color = -1, fog = -1, texture = -1, centre = -1;
    };

    bool link(Program& program, const char* defines, std::string& error);
    int mesh_for(std::string_view name);
    int terrain_mesh_for(const std::string& heights, const glm::vec3& size);
    int upload(const MeshData& data, bool two_sided);
    void collect(const Scenes& scenes);

    std::filesystem::path scenes_dir_;
    const Log& log_;
    Program plain_, textured_;  // renderers without a texture skip sampling altogether
    Program terrain_;           // terrain tiles: textured, blended by distance from the centre point
    unsigned instance_buffer_ = 0;
    std::size_t instance_capacity_ = 0;
    unsigned white_texture_ = 0;
    std::vector<GpuMesh> meshes_;
    NameMap<int> mesh_ids_;
    std::vector<TerrainMesh> terrain_meshes_;
    NameMap<unsigned> textures_;
    std::vector<Item> items_;
    std::vector<Instance> instances_;
    GlParticles particles_;
    Stats stats_;
};

}  // namespace rb
