#pragma once
// Draws the 3D scene seen by a Camera with OpenGL 3.3: renderers and terrain tiles, lit by the
// scene's directional light, with its shadows, and by ambient light from the sky and the
// ground, fogged toward the horizon's colour, over a sky with the sun in the light's
// direction. Only what lies in the view is drawn (a bounding sphere per renderer, a box per
// terrain chunk); terrain chunks lose detail with distance. Renderers of one mesh and texture
// are drawn together in one instanced call; colours, texture placement and material vectors
// travel per instance. The per-frame lists keep their capacity, so a steady scene allocates
// nothing while it draws. The graphics quality (0 low, 1 medium, 2 high) sets the shadows'
// reach, the anti-aliasing pass with the size the scene is drawn at, and the terrain's detail.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "app/desktop/gl_particles.h"
#include "app/desktop/gl_shaders.h"
#include "app/desktop/gl_targets.h"
#include "engine/render/frustum.h"
#include "engine/render/mesh_data.h"
#include "engine/render/terrain_lod.h"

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

    // What the graphics setting changes; `quality` picks one of three.
    struct Quality {
        int shadow_map = 0;          // texels square; 0: no shadows
        float shadow_range = 0.0f;   // m of the view the shadows cover
        bool smooth_edges = false;   // the anti-aliasing pass
        bool coarse_copy = false;    // the terrain's far texture blend
        float terrain_detail = 1.0f; // below 1: coarser terrain at every distance
        float scene_scale = 1.0f;    // of the window's width and height the scene is drawn at, when smoothed
    };
    static Quality quality(int level);
    // From the player's settings, before a frame; out-of-range levels are taken as the nearest.
    void set_quality(int level);
    int quality_level() const { return quality_level_; }

    struct Stats {
        int draw_calls = 0;
        int instances = 0;
        long long triangles = 0;   // submitted for the picture and the shadow map
        int culled = 0;            // renderers and terrain chunks left out as outside the view
        int shadow_casters = 0;
    };
    const Stats& last_frame() const { return stats_; }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;  // a terrain tile's ebo is its layout's (not its own)
        int index_count = 0;
        bool two_sided = false;
        MeshBounds bounds;
        int terrain = -1;  // into terrain_meshes_, for a tile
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
        int layout;  // into layouts_
        float cell;  // m between samples
        std::vector<TerrainBox> boxes;
    };
    struct GpuLayout {
        TerrainLayout layout;
        unsigned ebo = 0;
    };
    // Transparent lookups by string_view, so a frame builds no strings.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    template <class V>
    using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

    // The lit programs: plain, textured, terrain (with its coarse copy or not), each without and
    // with shadows. Each is built the first time a frame needs it.
    enum Variant { plain, textured, terrain, terrain_coarse, variants };
    enum Shadows { no_shadows, with_shadows, shadow_kinds };
    struct Lighting {
        glm::vec3 direction, colour, sky, ground, zenith;
        bool sun;  // the scene has a light: a sky, and shadows
    };

    int mesh_for(std::string_view name);
    int terrain_mesh_for(const std::string& heights, const glm::vec3& size);
    int upload(const MeshData& data, bool two_sided);
    void set_instance_attributes(std::size_t first);
    // The renderers and tiles to draw this frame, and (when `shadow_view` is given) the shadows' casters.
    void collect(const Scenes& scenes, const Frustum& view, const Frustum* shadow_view);
    void draw_shadows(const glm::mat4& light_view_proj);
    unsigned program(Variant variant, Shadows shadows);
    // A tile chunk by chunk; chunks outside `shadow_view` (when given) skip the shadow lookups.
    void draw_terrain(const Item& item, const GpuMesh& mesh, const Frustum& view, const glm::vec3& eye, const Frustum* shadow_view,
                      Shadows shadows);
    void set_uniforms(const GlProgram& p) const;
    static Lighting lighting_of(const Scenes& scenes, const Camera& camera);

    std::filesystem::path scenes_dir_;
    const Log& log_;
    GlProgram lit_[variants][shadow_kinds];  // renderers without a texture skip sampling altogether
    bool lit_failed_[variants][shadow_kinds] = {};
    GlProgram depth_, sky_;
    std::string build_error_;
    // This frame's values of the lit programs' uniforms, also given to a program built mid-frame.
    struct FrameUniforms {
        glm::mat4 view_proj{1.0f}, inverse_view_proj{1.0f}, shadow_matrix{1.0f};
        glm::vec3 eye{0.0f}, fog{0.0f};
        glm::vec4 horizon{0.0f}, centre{0.0f};
        glm::vec2 shadow{0.0f};
        Lighting light{};
    } frame_;
    unsigned sky_vao_ = 0;
    ShadowTarget shadow_target_;
    SceneTarget scene_target_;
    int quality_level_ = 2;
    Quality quality_ = quality(2);
    unsigned instance_buffer_ = 0;
    std::size_t instance_capacity_ = 0;
    unsigned white_texture_ = 0;
    std::vector<GpuMesh> meshes_;
    NameMap<int> mesh_ids_;
    std::vector<TerrainMesh> terrain_meshes_;
    std::vector<GpuLayout> layouts_;
    NameMap<unsigned> textures_;
    std::vector<Item> items_;
    std::vector<Item> casters_;  // opaque renderers in the shadow map's view, by mesh
    std::vector<Instance> instances_;
    GlParticles particles_;
    Stats stats_;
};

}  // namespace rb
