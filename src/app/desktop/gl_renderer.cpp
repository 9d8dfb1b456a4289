/*
 * Turns a scene into GL draw calls one frame at a time, creating scene meshes, textures and lit
 * programs on first use and keeping them until the destructor. Inside draw, collect fills items_
 * and casters_ with sorted keys, both lists go into one instance buffer, draw_shadows renders the
 * casters, and runs of equal keys become instanced calls or, for terrain, one call per visible
 * chunk. Meshes and layouts are named by index, because the vectors that hold them grow and would
 * invalidate kept references. init must succeed with a current GL context before draw, since it
 * creates the instance buffer, the sky's vertex array and the fallback box. frame_ keeps the
 * uniform values, so a program built in the middle of a frame gets the same ones as the rest.
 */
#include "app/desktop/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image.h>

#include "app/desktop/gl.h"
#include "engine/asset_files.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "engine/render/terrain.h"
#include "engine/scenes.h"

namespace rb {

namespace {

// Upper bit: drawn after the opaque batches, blended, without depth writes.
constexpr std::uint64_t transparent_bit = std::uint64_t{1} << 63;
// Being just below the transparent bit, it sorts opaque terrain after the other opaque batches and
// before anything blended. Both flags lie above the mesh index, so draw has to mask them off
// before it reads that index.
constexpr std::uint64_t terrain_bit = std::uint64_t{1} << 62;  // drawn with the terrain's blend

// How far above the shadowed range a caster may stand and still cast into it (m).
constexpr float shadow_casters_above = 120.0f;

}  // namespace

// Only a reference to the log is kept, so the log must outlive the renderer. No GL call is made
// here; that waits for init.
GlRenderer::GlRenderer(std::filesystem::path scenes_dir, const Log& log) : scenes_dir_(std::move(scenes_dir)), log_(log) {}

// Needs the GL context to be current still. The checks for zero let it run after an init that
// failed halfway, when some objects were never made.
GlRenderer::~GlRenderer() {
    for (const GpuMesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        // A terrain tile has 0 here because its indices belong to a shared layout. The layouts'
        // buffers are deleted once each in the next loop.
        if (m.ebo) glDeleteBuffers(1, &m.ebo);
    }
    for (const GpuLayout& l : layouts_) glDeleteBuffers(1, &l.ebo);
    if (sky_vao_) glDeleteVertexArrays(1, &sky_vao_);
    for (const auto& [path, id] : textures_)
        if (id) glDeleteTextures(1, &id);
    if (white_texture_) glDeleteTextures(1, &white_texture_);
    if (instance_buffer_) glDeleteBuffers(1, &instance_buffer_);
    for (const auto& row : lit_)
        for (const GlProgram& p : row)
            if (p.id) glDeleteProgram(p.id);
    for (const GlProgram* p : {&depth_, &sky_})
        if (p->id) glDeleteProgram(p->id);
}

// On failure the objects made so far stay in the members, and the destructor releases them.
bool GlRenderer::init(std::string& error) {
    // The plainest lit program is built now, so a driver that cannot build ours says so at once.
    if (!program(plain, no_shadows)) {
        error = build_error_;
        return false;
    }
    if (!link_program(depth_, ShaderKind::depth, "", error) || !link_program(sky_, ShaderKind::sky, "", error) ||
        !scene_target_.init(error))
        return false;
    // Core profile GL draws nothing without a bound vertex array, so the sky gets an empty one
    // although it reads no vertex buffer.
    glGenVertexArrays(1, &sky_vao_);
    glGenBuffers(1, &instance_buffer_);
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_texture_);
    glBindTexture(GL_TEXTURE_2D, white_texture_);
    // A renderer without a usable texture gets this single white texel. Its id also serves as a
    // marker: draw compares a batch's texture with it to choose the plain program.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The box stands in for meshes that cannot be read, so it is always there.
    mesh_ids_.emplace("box", upload(*primitive_mesh("box"), false));
    return true;
}

// Records the vertex layout and the element buffer in a new vertex array and returns its index in
// meshes_. The push_back may move the vector, so a GpuMesh reference taken before this call must
// not be used after it.
int GlRenderer::upload(const MeshData& data, bool two_sided) {
    GpuMesh m;
    m.index_count = static_cast<int>(data.indices.size());
    m.two_sided = two_sided;
    m.bounds = bounds_of(data);
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)), data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    // Vertex colour sits at 9 because 3 to 8 are taken by the per-instance values: four matrix
    // columns, a colour and the texture placement.
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    // The instance attributes are enabled with a divisor of 1, so they advance once per instance
    // rather than per vertex. Their buffer and offsets are not set yet; set_instance_attributes
    // has to supply them before each draw.
    for (GLuint a = 3; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    meshes_.push_back(m);
    return static_cast<int>(meshes_.size() - 1);
}

// Looks the name up, then tries the built-in primitives, then an OBJ file. Whatever comes out is
// stored under the name, so loading is attempted once per name.
int GlRenderer::mesh_for(std::string_view name) {
    if (auto it = mesh_ids_.find(name); it != mesh_ids_.end()) return it->second;
    std::optional<MeshData> data = primitive_mesh(name);
    // Flat shapes have no far side to close them, so culling is turned off for them in both the
    // shadow pass and the main pass.
    const bool two_sided = name == "plane" || name == "quad";
    if (!data) {
        std::string error = "is neither a primitive nor an OBJ file";
        if (name.ends_with(".obj"))
            data = load_obj(AssetFiles(scenes_dir_), name, error);
        if (!data) {
            log_.warning("mesh \"" + std::string(name) + "\" " + error + "; a box is drawn instead");
            // init stored "box" before any scene mesh is asked for, so the lookup succeeds.
            // Storing the failed name with the box's index keeps the warning from returning every
            // frame.
            const int box = mesh_ids_.find("box")->second;
            mesh_ids_.emplace(std::string(name), box);
            return box;
        }
    }
    const int id = upload(*data, two_sided);
    mesh_ids_.emplace(std::string(name), id);
    return id;
}

// Tiles are shared by equal height map path and exactly equal size. The search is linear over the
// tiles made so far. Heights that cannot be read leave the samples empty, and the tile is still
// created and remembered, so the warning is given once per path and size.
int GlRenderer::terrain_mesh_for(const std::string& heights, const glm::vec3& size) {
    for (const TerrainMesh& t : terrain_meshes_)
        if (t.heights == heights && t.size == size) return t.mesh;
    std::vector<float> samples;
    int columns = 0, rows = 0;
    if (!heights.empty()) {
        int channels = 0;
        std::string error;
        const auto file = AssetFiles(scenes_dir_).check(heights, AssetKind::height_map, error);
        stbi_us* pixels = file ? stbi_load_16(file->string().c_str(), &columns, &rows, &channels, 1) : nullptr;
        if (!pixels) {
            log_.warning("terrain heights \"" + heights + "\" cannot be read (" + (file ? stbi_failure_reason() : error) +
                         "); the tile is flat");
            // Resetting the counts makes a failed load take the same path as a tile that names no
            // height map.
            columns = rows = 0;
        } else {
            // A finer grid than 257 x 257 adds nothing a player sees at driving height.
            const int step = std::max(1, std::max(columns, rows) / 256);
            // Rounding up counts the samples the loops below visit. For 1025 columns the step is 4
            // and (1025 + 3) / 4 gives 257, which matches x = 0, 4, ... 1024, so the far edge is
            // kept.
            const int cols = (columns + step - 1) / step, rws = (rows + step - 1) / step;
            samples.reserve(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rws));
            for (int z = 0; z < rows; z += step)
                for (int x = 0; x < columns; x += step)
                    samples.push_back(static_cast<float>(pixels[static_cast<std::size_t>(z) * static_cast<std::size_t>(columns) +
                                                                static_cast<std::size_t>(x)]) /
                                      65535.0f);
            stbi_image_free(pixels);
            // From here on the counts describe the thinned grid, not the image, so that they match
            // samples.
            columns = cols;
            rows = rws;
        }
    }
    // Tiles of one grid size share their chunks' index ranges (one element buffer).
    std::size_t layout_id = 0;
    // Counts below 2 are compared as 2, because a grid needs two samples a side to make a cell. A
    // flat tile, with 0 x 0 samples, therefore looks for a 2 x 2 layout.
    while (layout_id < layouts_.size() &&
           (layouts_[layout_id].layout.columns != std::max(columns, 2) || layouts_[layout_id].layout.rows != std::max(rows, 2)))
        ++layout_id;
    if (layout_id == layouts_.size()) {
        GpuLayout made{terrain_layout(columns, rows), 0};
        glGenBuffers(1, &made.ebo);
        // The element buffer binding is part of the bound vertex array. Unbinding first keeps the
        // bind below from replacing the indices of whichever mesh was bound last.
        glBindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(made.layout.indices.size() * sizeof(std::uint32_t)),
                     made.layout.indices.data(), GL_STATIC_DRAW);
        layouts_.push_back(std::move(made));
    }
    // Taken only after the push_back above, which may have moved the layouts.
    const TerrainLayout& layout = layouts_[layout_id].layout;
    MeshData data;
    data.vertices = terrain_vertices(layout, size, samples);
    // The data carries no indices, so index_count is 0 and the element buffer made here is only a
    // placeholder, replaced below.
    const int id = upload(data, false);
    GpuMesh& mesh = meshes_[static_cast<std::size_t>(id)];
    // The tile draws from its layout's element buffer, chunk by chunk.
    glBindVertexArray(mesh.vao);
    // With the tile's vertex array bound, this bind is recorded in it and takes the place of the
    // placeholder, which can then be deleted.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, layouts_[layout_id].ebo);
    glBindVertexArray(0);
    glDeleteBuffers(1, &mesh.ebo);
    // Zero tells the destructor that the tile owns no element buffer, so the shared one is not
    // deleted through it.
    mesh.ebo = 0;
    mesh.terrain = static_cast<int>(terrain_meshes_.size());
    // The finer of the two spacings feeds the choice of detail level. A tile 1024 m by 2048 m with
    // 257 x 257 samples has spacings of 4 m and 8 m, so cell is 4.
    const float cell = std::min(size.x / static_cast<float>(layout.columns - 1), size.z / static_cast<float>(layout.rows - 1));
    terrain_meshes_.push_back({heights, size, id, static_cast<int>(layout_id), cell, terrain_boxes(layout, data.vertices)});
    return id;
}

// Returns 0 for an empty path or a failed load, and collect then puts the white texture in its
// place. A path the check refuses is always logged; one that passes the check but fails to load is
// logged if warn_absent is set or the file exists.
unsigned GlRenderer::texture(std::string_view relative_path, bool warn_absent) {
    if (relative_path.empty()) return 0;
    if (auto it = textures_.find(relative_path); it != textures_.end()) return it->second;
    int w = 0, h = 0, channels = 0;
    // Inside the scenes folder and measured from its header before it is decoded.
    std::string error;
    const auto found = AssetFiles(scenes_dir_).check(relative_path, AssetKind::texture, error);
    const std::string file = found ? found->string() : std::string();
    // stb_image keeps this flag globally, so it is set before each load rather than relying on
    // what other code left there.
    stbi_set_flip_vertically_on_load(0);
    unsigned char* pixels = found ? stbi_load(file.c_str(), &w, &h, &channels, 4) : nullptr;
    GLuint id = 0;
    if (!pixels) {
        if (!found || warn_absent || std::filesystem::exists(file))
            log_.warning("texture \"" + std::string(relative_path) + "\" cannot be read (" +
                         (found ? stbi_failure_reason() : error) + ")");
    } else {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        stbi_image_free(pixels);
    }
    // A failure is stored too, as 0, so a bad path costs one read and one warning, not one per
    // frame.
    textures_.emplace(std::string(relative_path), id);
    return id;
}

// Builds a lit program at its first request and returns its id, or 0 once the build has failed.
// Callers must skip their draw on 0. A successful build leaves the new program in use, because
// set_uniforms binds it.
unsigned GlRenderer::program(Variant variant, Shadows shadows) {
    GlProgram& p = lit_[variant][shadows];
    if (p.id || lit_failed_[variant][shadows]) return p.id;
    static constexpr const char* variant_defines[variants] = {"", "#define TEXTURED 1\n", "#define TEXTURED 1\n#define TERRAIN 1\n",
                                                             "#define TEXTURED 1\n#define TERRAIN 1\n#define COARSE_COPY 1\n"};
    static constexpr const char* shadow_defines[shadow_kinds] = {"", "#define SHADOWS 1\n"};
    if (!link_program(p, ShaderKind::lit, std::string(variant_defines[variant]) + shadow_defines[shadows], build_error_)) {
        // Once: the batches that need it are left out from then on.
        lit_failed_[variant][shadows] = true;
        log_.warning("a shader cannot be built (" + build_error_ + "); what needs it is not drawn");
        if (p.id) glDeleteProgram(p.id);
        // Clearing the record stops the destructor from deleting the same id again.
        p = {};
        return 0;
    }
    // A program may be built after draw has handed out the frame's uniforms, so it gets them here
    // from frame_; otherwise its first frame would use zeros.
    set_uniforms(p);
    return p.id;
}

// glUniform calls act on the program in use, hence the bind first. That program stays bound, so
// code that tracks the current one must bind its own afterwards. The sampler values are texture
// units: 0 for the surface, 1 for the shadow map.
void GlRenderer::set_uniforms(const GlProgram& p) const {
    const FrameUniforms& f = frame_;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(f.view_proj));
    glUniform3fv(p.camera, 1, glm::value_ptr(f.eye));
    glUniform3fv(p.light_dir, 1, glm::value_ptr(f.light.direction));
    glUniform3fv(p.light_color, 1, glm::value_ptr(f.light.colour));
    glUniform4fv(p.fog_color, 1, glm::value_ptr(f.horizon));
    glUniform4fv(p.centre, 1, glm::value_ptr(f.centre));
    glUniform3fv(p.ambient, 1, glm::value_ptr(f.light.sky));
    glUniform3fv(p.ground_ambient, 1, glm::value_ptr(f.light.ground));
    glUniform3fv(p.fog, 1, glm::value_ptr(f.fog));
    glUniform1i(p.texture, 0);
    glUniform1i(p.shadow_map, 1);
    glUniformMatrix4fv(p.shadow_matrix, 1, GL_FALSE, glm::value_ptr(f.shadow_matrix));
    glUniform2fv(p.shadow, 1, glm::value_ptr(f.shadow));
    glUniformMatrix4fv(p.inverse_view_proj, 1, GL_FALSE, glm::value_ptr(f.inverse_view_proj));
    glUniform3fv(p.zenith, 1, glm::value_ptr(f.light.zenith));
}

// The values follow the order of Quality's fields, so a field inserted there shifts them all. With
// scene_scale at 0.75 and smoothing on, a 1920 x 1080 window is drawn at 1440 x 810 and scaled up.
GlRenderer::Quality GlRenderer::quality(int level) {
    switch (std::clamp(level, 0, 2)) {
    case 0: return {0, 0.0f, false, false, 0.5f, 1.0f};
    case 1: return {1024, 50.0f, false, true, 0.75f, 1.0f};
    default: return {1024, 50.0f, true, false, 1.0f, 0.75f};
    }
}

void GlRenderer::set_quality(int level) {
    if (level == quality_level_) return;
    quality_level_ = std::clamp(level, 0, 2);
    quality_ = quality(quality_level_);
}

// Rebuilds both lists for this frame and sorts them. It may create meshes and textures on the way
// and so change GL bindings, which is why draw calls it before it sets up any pass.
void GlRenderer::collect(const Scenes& scenes, const Frustum& view, const Frustum* shadow_view) {
    items_.clear();
    casters_.clear();
    // Sorting by this key puts opaque items first and brings equal mesh and texture pairs
    // together. Opaque mesh 3 with texture 7 gives 0x0000000300000007; a transparent one has the
    // top bit set as well. Colour stays out of the key, so differently tinted copies still share a
    // batch.
    auto key = [](const glm::vec4& color, int mesh, unsigned tex) {
        return (color.a < 0.999f ? transparent_bit : 0) | (static_cast<std::uint64_t>(mesh) << 32) | tex;
    };
    RenderComponents& components = scenes.game().render_components();
    components.visit_renderers(scenes, [&](Renderer& r) {
        const int mesh = mesh_for(r.mesh);
        glm::vec4 color = r.color;
        glm::vec2 offset = r.texture_offset;
        const Material& m = r.material();
        // Material vectors the shader knows: a tint and a scrolling offset.
        if (m.has_vector("_Color")) color *= m.get_vector("_Color");
        if (m.has_vector("_Offset")) offset += glm::vec2(m.get_vector("_Offset"));
        // Where the entity is drawn: between its last two physics steps.
        const glm::mat4 model = r.game().drawn_poses().matrix(r.transform());
        // The mesh is looked up after mesh_for, which may have grown meshes_.
        const Sphere sphere = world_sphere(meshes_[static_cast<std::size_t>(mesh)].bounds, model);
        // Opaque renderers in the light's view cast shadows, seen or not: a wall behind the
        // camera still shades the road ahead.
        if (shadow_view && color.a >= 0.999f && shadow_view->sees(sphere))
            casters_.push_back({static_cast<std::uint64_t>(mesh), {model, color, {}}});
        // This comes after the caster test, so a renderer out of sight can still throw a shadow.
        // It also comes before the texture lookup, so textures of unseen renderers are not loaded
        // here.
        if (!view.sees(sphere)) {
            ++stats_.culled;
            return true;
        }
        GLuint tex = texture(r.texture);
        if (!tex) tex = white_texture_;
        items_.push_back({key(color, mesh, tex), {model, color, {offset, r.texture_scale}}});
        return true;
    });
    components.visit_terrains(scenes, [&](Terrain& t) {
        const int mesh = terrain_mesh_for(t.heights, t.size);
        GLuint tex = texture(t.texture);
        if (!tex) tex = white_texture_;
        glm::vec4 color = t.color;
        if (t.material().has_vector("_Color")) color *= t.material().get_vector("_Color");
        // The tile's corner is its entity's position; it is not turned or scaled. Its chunks
        // are tested against the view as they are drawn.
        const glm::mat4 model = glm::translate(glm::mat4(1.0f), t.transform().position());
        items_.push_back({key(color, mesh, tex) | terrain_bit, {model, color, {0, 0, 1, 1}}});
        return true;
    });
    // draw and draw_shadows find batches by scanning for neighbours with equal keys, so both lists
    // must be sorted before their instances are copied to the buffer.
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    std::sort(casters_.begin(), casters_.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
}

void GlRenderer::clear(const glm::vec4& colour, int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(colour.r, colour.g, colour.b, 1.0f);
    // glClear respects the depth mask, so depth writes must be on or the old depth would survive.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Points attributes 3 to 8 at instance number `first`; the mesh's vertex array must already be
// bound, as it records these pointers. GL 3.3 has no base instance argument, so the offset goes
// into the pointers. An Instance is 96 bytes, so with first = 10 the matrix starts at byte 960,
// the colour at 1024 and the texture placement at 1040.
void GlRenderer::set_instance_attributes(std::size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
    const std::size_t base = first * sizeof(Instance);
    for (GLuint col = 0; col < 4; ++col)
        glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, model) + col * sizeof(glm::vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, uv)));
}

// Without an active light it returns fixed defaults with sun false, which makes draw leave out
// both the shadows and the sky.
GlRenderer::Lighting GlRenderer::lighting_of(const Scenes& scenes, const Camera& camera) {
    const glm::vec3 horizon(camera.background);
    Lighting l{glm::normalize(glm::vec3(0.3f, -1.0f, 0.2f)), glm::vec3(0.9f), glm::vec3(0.4f), glm::vec3(0.4f),
               horizon * glm::vec3(0.55f, 0.72f, 1.0f), false};
    const Light* light = active_light(scenes);
    if (!light) return l;
    l.direction = light->transform().forward();
    l.colour = glm::vec3(light->color) * light->intensity;
    // The ambient light keeps the scene's strength; from above it takes on the sky's colour,
    // from below the ground's duller, warmer bounce.
    const glm::vec3 ambient = glm::vec3(light->color) * light->ambient;
    const glm::vec3 sky = (horizon + l.zenith) * 0.5f;
    const float luminance = glm::dot(sky, glm::vec3(0.2126f, 0.7152f, 0.0722f));
    // Dividing by the luminance leaves the sky's hue at unit brightness, so the mix shifts colour
    // but not strength. A horizon of 0.5 grey gives a sky of (0.3875, 0.43, 0.5), luminance about
    // 0.426 and a tint of about (0.98, 1.00, 1.04). A nearly black sky is left untinted to avoid
    // dividing by almost zero.
    const glm::vec3 tint = luminance > 1e-3f ? glm::mix(glm::vec3(1.0f), sky / luminance, 0.25f) : glm::vec3(1.0f);
    l.sky = ambient * tint * 1.1f;
    l.ground = ambient * glm::vec3(0.75f, 0.7f, 0.62f);
    l.sun = true;
    return l;
}

// Expects the shadow target to be bound and the instance buffer to be filled. Depth alone is
// drawn, so casters are batched by mesh regardless of texture.
void GlRenderer::draw_shadows(const glm::mat4& light_view_proj) {
    glUseProgram(depth_.id);
    glUniformMatrix4fv(depth_.view_proj, 1, GL_FALSE, glm::value_ptr(light_view_proj));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Back faces go into the map, pushed a little away: a face toward the light then never
    // compares against itself (no acne), and faces away from it are unlit anyway.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 2.0f);
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT);
    // The casters' instances follow all of items_ in the shared buffer, so a caster's position in
    // its list is offset by that count.
    const std::size_t first = items_.size();
    std::size_t start = 0;
    while (start < casters_.size()) {
        std::size_t end = start + 1;
        while (end < casters_.size() && casters_[end].key == casters_[start].key) ++end;
        // A caster's key is the bare mesh index, without flags or texture, so it needs no masking.
        const GpuMesh& mesh = meshes_[static_cast<std::size_t>(casters_[start].key)];
        // With front faces culled, a single-layer shape facing the light would vanish from the
        // map; drawing both sides keeps its shadow.
        if (mesh.two_sided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        glBindVertexArray(mesh.vao);
        set_instance_attributes(first + start);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(end - start));
        ++stats_.draw_calls;
        stats_.triangles += static_cast<long long>(mesh.index_count / 3) * static_cast<long long>(end - start);
        start = end;
    }
    stats_.shadow_casters = static_cast<int>(casters_.size());
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
}

// The caller must have bound the tile's vertex array and pointed the instance attributes at the
// item. Each chunk gets its own culling, program and detail level.
void GlRenderer::draw_terrain(const Item& item, const GpuMesh& mesh, const Frustum& view, const glm::vec3& eye, const Frustum* shadow_view,
                              Shadows shadows) {
    const TerrainMesh& tile = terrain_meshes_[static_cast<std::size_t>(mesh.terrain)];
    const TerrainLayout& layout = layouts_[static_cast<std::size_t>(tile.layout)].layout;
    const glm::vec3 corner(item.instance.model[3]);
    const Variant variant = quality_.coarse_copy ? terrain_coarse : terrain;
    // Starts at 0 because the bound program is not known here, so the first visible chunk always
    // binds its own.
    unsigned current = 0;
    for (std::size_t i = 0; i < layout.chunks.size() && i < tile.boxes.size(); ++i) {
        const TerrainBox& box = tile.boxes[i];
        // The boxes are stored relative to the tile's corner. Adding the corner is enough, since a
        // tile is moved but never turned or scaled.
        const glm::vec3 low = box.min + corner, high = box.max + corner;
        if (!view.sees_box(low, high)) {
            ++stats_.culled;
            continue;
        }
        // Most of the ground on screen lies beyond the shadows' reach: it is drawn without them.
        const unsigned id = program(variant, shadow_view && shadow_view->sees_box(low, high) ? shadows : no_shadows);
        if (!id) continue;
        if (id != current) {
            glUseProgram(id);
            current = id;
        }
        // The eye is moved into the tile's own space to match the box, the reverse of the shift
        // used for culling.
        const int level = terrain_level(box, eye - corner, tile.cell, quality_.terrain_detail);
        const TerrainLayout::Range& range = layout.chunks[i].level[static_cast<std::size_t>(level)];
        // The offset is in bytes: a range that starts at index 300 begins at byte 1200 of the
        // layout's element buffer.
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(range.count), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<std::size_t>(range.first) * sizeof(std::uint32_t)), 1);
        ++stats_.draw_calls;
        stats_.triangles += range.count / 3;
    }
}

void GlRenderer::draw(const Scenes& scenes, const Camera& camera, int width, int height) {
    stats_ = {};
    // A minimised window can have height 0; the max keeps the division finite.
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    const glm::mat4 view_proj = camera.projection_matrix(aspect) * camera.view_matrix();
    const Frustum view(view_proj);
    const Lighting light = lighting_of(scenes, camera);
    const glm::vec3 eye = camera.transform().position();

    // One shadow map over the near part of the view, where shadows are seen.
    const bool want_shadows = light.sun && quality_.shadow_map > 0;
    ShadowView shadow;
    if (want_shadows)
        shadow = fit_shadow(light.direction, eye, camera.transform().forward(), camera.fov, aspect, camera.near, quality_.shadow_range,
                            quality_.shadow_map, shadow_casters_above);
    const Frustum shadow_view(shadow.view_proj);
    // A null shadow view means no casters are gathered. shadow_view is built either way, but from
    // an unfitted matrix when shadows are off, so it must not be used then.
    collect(scenes, view, want_shadows ? &shadow_view : nullptr);

    instances_.clear();
    for (const Item& item : items_) instances_.push_back(item.instance);
    for (const Item& item : casters_) instances_.push_back(item.instance);
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
    const std::size_t bytes = instances_.size() * sizeof(Instance);
    // Growth at least doubles, so a slowly growing scene seldom reallocates. From 9600 bytes, a
    // need of 9696 gives 19200, while a need of 30000 gives 30000.
    if (bytes > instance_capacity_) {
        instance_capacity_ = std::max(bytes, instance_capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());

    // With no casters the map is not even bound, and the batches below use the programs without
    // shadow lookups.
    const bool shadowed = want_shadows && !casters_.empty() && shadow_target_.begin(quality_.shadow_map);
    if (shadowed) draw_shadows(shadow.view_proj);
    // Smoothed, the scene may be drawn smaller and scaled up to the window by the pass.
    const int picture_width = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * quality_.scene_scale)));
    const int picture_height = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * quality_.scene_scale)));
    const bool smoothed = quality_.smooth_edges && scene_target_.begin(picture_width, picture_height);
    // The shadow pass may have left its own framebuffer bound, so the window's has to be bound
    // again when the smoothing target is not in use.
    if (!smoothed) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    clear(camera.background, smoothed ? picture_width : width, smoothed ? picture_height : height);

    FrameUniforms& f = frame_;
    f.view_proj = view_proj;
    f.inverse_view_proj = glm::inverse(view_proj);
    f.eye = eye;
    f.light = light;
    f.horizon = camera.background;
    // Map coordinates from the light's clip space: -1..1 to 0..1 on every axis.
    f.shadow_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f)) * shadow.view_proj;
    f.shadow = {1.0f / static_cast<float>(std::max(quality_.shadow_map, 1)), 0.0003f};
    // The second value is the inverse of the fog's depth, so the division is done once per frame:
    // a start of 100 and a far plane of 600 give 0.002. The lower bound covers a start at or
    // beyond the far plane.
    f.fog = {camera.fog_start, 1.0f / std::max(camera.far - camera.fog_start, 0.001f), camera.fog ? 1.0f : 0.0f};
    // The blend's centre: where the active terrain's material says, else the eye.
    f.centre = glm::vec4(eye, 0.0f);
    if (const Terrain* t = active_terrain(scenes); t && t->material().has_vector("_CentrePoint"))
        f.centre = t->material().get_vector("_CentrePoint");
    for (const auto& row : lit_)
        for (const GlProgram& p : row)
            if (p.id) set_uniforms(p);
    set_uniforms(sky_);

    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowed ? shadow_target_.texture() : 0);
    // Unit 0 must be active again, because the batches bind their textures without choosing a
    // unit.
    glActiveTexture(GL_TEXTURE0);
    const Shadows shadow_kind = shadowed ? with_shadows : no_shadows;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The engine's axes are left-handed: counter-clockwise faces come out clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    unsigned current_program = 0;
    bool sky_drawn = !light.sun;  // a scene without a light keeps its plain background
    // The sky fills only what the opaque batches left empty, before anything is blended over it.
    auto draw_sky = [&]() {
        sky_drawn = true;
        // Depth was cleared to the far plane, so a sky fragment lying exactly there passes only
        // with "less or equal".
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(sky_.id);
        current_program = sky_.id;
        glBindVertexArray(sky_vao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.draw_calls;
        ++stats_.triangles;
        glDepthFunc(GL_LESS);
        // Depth writes are back on after the sky, so the blended path must turn them off after
        // calling this, not before.
        glDepthMask(GL_TRUE);
    };
    bool blending = false;
    std::size_t start = 0;
    while (start < items_.size()) {
        std::size_t end = start + 1;
        while (end < items_.size() && items_[end].key == items_[start].key) ++end;
        const std::uint64_t key = items_[start].key;
        // Transparent keys sort last, so this switch happens at most once and the state holds for
        // the remaining batches.
        if ((key & transparent_bit) && !blending) {
            if (!sky_drawn) draw_sky();
            blending = true;
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        // The mask drops the transparent and terrain bits, leaving the mesh index.
        const GpuMesh& mesh = meshes_[static_cast<std::size_t>((key >> 32) & 0x3fffffff)];
        if (mesh.two_sided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        const auto tex = static_cast<GLuint>(key & 0xffffffff);
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindVertexArray(mesh.vao);
        if (mesh.terrain >= 0) {
            for (std::size_t i = start; i < end; ++i) {
                set_instance_attributes(i);
                draw_terrain(items_[i], mesh, view, eye, shadowed ? &shadow_view : nullptr, shadow_kind);
            }
            // draw_terrain binds programs of its own, so the remembered one no longer holds; 0
            // forces the next batch to bind again.
            current_program = 0;
        } else if (const unsigned id = program(tex == white_texture_ ? plain : textured, shadow_kind); id) {
            if (id != current_program) {
                glUseProgram(id);
                current_program = id;
            }
            set_instance_attributes(start);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(end - start));
            ++stats_.draw_calls;
            stats_.triangles += static_cast<long long>(mesh.index_count / 3) * static_cast<long long>(end - start);
        }
        stats_.instances += static_cast<int>(end - start);
        start = end;
    }
    // Reached when the frame had no transparent batch to trigger the sky earlier. It still has to
    // come before the particles.
    if (!sky_drawn) draw_sky();
    particles_.draw(scenes, camera, view_proj, log_);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    scene_target_.resolve(width, height);
}

}  // namespace rb
