#include "app/desktop/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

// Lighting is worked out per vertex (exact for the flat faces of boxes and planes, smooth enough
// on round meshes); fog per pixel, since one ground quad may span the whole fog range. Software
// GL spends most of a frame in the pixel shader, so it is kept short, and the texture is sampled
// only by the textured variant.
constexpr const char* vertex_body = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in mat4 i_model;
layout(location = 7) in vec4 i_color;
layout(location = 8) in vec4 i_uv;
layout(location = 9) in vec3 a_color;
uniform mat4 u_view_proj;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
void main() {
    vec4 world = i_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    // Exact for the axis-aligned normals of boxes under any scale; close enough elsewhere.
    vec3 n = normalize(mat3(i_model) * a_normal);
    float diffuse = max(dot(n, -u_light_dir), 0.0);
    // The vertex's palette colour (white but on coloured models) under the renderer's tint.
    v_color = vec4(i_color.rgb * a_color * (u_ambient + u_light_color * diffuse), i_color.a);
    v_uv = a_uv * i_uv.zw + i_uv.xy;
    gl_Position = u_view_proj * world;
}
)";

constexpr const char* fragment_body = R"(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform vec3 u_camera;
uniform vec4 u_fog_color;
uniform vec3 u_fog;  // start, 1 / (end - start), on
#ifdef TERRAIN
uniform vec4 u_centre;  // the terrain material's "_CentrePoint"
#endif
out vec4 out_color;
void main() {
#ifdef TEXTURED
    vec4 base = texture(u_texture, v_uv) * v_color;
#ifdef TERRAIN
    // Around the centre point the ground shows its texture at its own scale; farther out a ten
    // times coarser copy, a shade darker, takes over, which hides the repeats on distant hills.
    float blend = smoothstep(30.0, 220.0, distance(v_world.xz, u_centre.xz));
    vec4 coarse = texture(u_texture, v_uv * 0.1) * v_color * vec4(0.8, 0.85, 0.78, 1.0);
    base = mix(base, coarse, blend);
#endif
#else
    vec4 base = v_color;
#endif
    float fog = u_fog.z * clamp((distance(v_world, u_camera) - u_fog.x) * u_fog.y, 0.0, 1.0);
    out_color = vec4(mix(base.rgb, u_fog_color.rgb, fog), base.a);
}
)";

unsigned compile(GLenum kind, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + text;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Upper bit: drawn after the opaque batches, blended, without depth writes.
constexpr std::uint64_t transparent_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t terrain_bit = std::uint64_t{1} << 62;  // drawn with the terrain's blend

}  // namespace

GlRenderer::GlRenderer(std::filesystem::path scenes_dir, const Log& log) : scenes_dir_(std::move(scenes_dir)), log_(log) {}

GlRenderer::~GlRenderer() {
    for (const GpuMesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    for (const auto& [path, id] : textures_)
        if (id) glDeleteTextures(1, &id);
    if (white_texture_) glDeleteTextures(1, &white_texture_);
    if (instance_buffer_) glDeleteBuffers(1, &instance_buffer_);
    for (const Program* p : {&plain_, &textured_, &terrain_})
        if (p->id) glDeleteProgram(p->id);
}

bool GlRenderer::link(Program& p, const char* defines, std::string& error) {
    const std::string vertex = std::string(glsl_header) + vertex_body;
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex.c_str(), error);
    if (!vs) return false;
    const std::string fragment = std::string(glsl_header) + defines + fragment_body;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment.c_str(), error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetProgramInfoLog(p.id, sizeof text, nullptr, text);
        error = std::string("shader program: ") + text;
        return false;
    }
    p.view_proj = glGetUniformLocation(p.id, "u_view_proj");
    p.camera = glGetUniformLocation(p.id, "u_camera");
    p.light_dir = glGetUniformLocation(p.id, "u_light_dir");
    p.light_color = glGetUniformLocation(p.id, "u_light_color");
    p.ambient = glGetUniformLocation(p.id, "u_ambient");
    p.fog_color = glGetUniformLocation(p.id, "u_fog_color");
    p.centre = glGetUniformLocation(p.id, "u_centre");
    p.fog = glGetUniformLocation(p.id, "u_fog");
    p.texture = glGetUniformLocation(p.id, "u_texture");
    return true;
}

bool GlRenderer::init(std::string& error) {
    if (!link(plain_, "", error) || !link(textured_, "#define TEXTURED 1\n", error) ||
        !link(terrain_, "#define TEXTURED 1\n#define TERRAIN 1\n", error))
        return false;
    glGenBuffers(1, &instance_buffer_);
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_texture_);
    glBindTexture(GL_TEXTURE_2D, white_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The box stands in for meshes that cannot be read, so it is always there.
    mesh_ids_.emplace("box", upload(*primitive_mesh("box"), false));
    return true;
}

int GlRenderer::upload(const MeshData& data, bool two_sided) {
    GpuMesh m;
    m.index_count = static_cast<int>(data.indices.size());
    m.two_sided = two_sided;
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
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    for (GLuint a = 3; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    meshes_.push_back(m);
    return static_cast<int>(meshes_.size() - 1);
}

int GlRenderer::mesh_for(std::string_view name) {
    if (auto it = mesh_ids_.find(name); it != mesh_ids_.end()) return it->second;
    std::optional<MeshData> data = primitive_mesh(name);
    const bool two_sided = name == "plane" || name == "quad";
    if (!data) {
        std::string error = "is neither a primitive nor an OBJ file";
        if (name.ends_with(".obj"))
            data = load_obj(AssetFiles(scenes_dir_), name, error);
        if (!data) {
            log_.warning("mesh \"" + std::string(name) + "\" " + error + "; a box is drawn instead");
            const int box = mesh_ids_.find("box")->second;
            mesh_ids_.emplace(std::string(name), box);
            return box;
        }
    }
    const int id = upload(*data, two_sided);
    mesh_ids_.emplace(std::string(name), id);
    return id;
}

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
            columns = rows = 0;
        } else {
            // A finer grid than 257 x 257 adds nothing a player sees at driving height.
            const int step = std::max(1, std::max(columns, rows) / 256);
            const int cols = (columns + step - 1) / step, rws = (rows + step - 1) / step;
            samples.reserve(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rws));
            for (int z = 0; z < rows; z += step)
                for (int x = 0; x < columns; x += step)
                    samples.push_back(static_cast<float>(pixels[static_cast<std::size_t>(z) * static_cast<std::size_t>(columns) +
                                                                static_cast<std::size_t>(x)]) /
                                      65535.0f);
            stbi_image_free(pixels);
            columns = cols;
            rows = rws;
        }
    }
    const int id = upload(terrain_mesh(size, samples, columns, rows), false);
    terrain_meshes_.push_back({heights, size, id});
    return id;
}

unsigned GlRenderer::texture(std::string_view relative_path, bool warn_absent) {
    if (relative_path.empty()) return 0;
    if (auto it = textures_.find(relative_path); it != textures_.end()) return it->second;
    int w = 0, h = 0, channels = 0;
    // Inside the scenes folder and measured from its header before it is decoded.
    std::string error;
    const auto found = AssetFiles(scenes_dir_).check(relative_path, AssetKind::texture, error);
    const std::string file = found ? found->string() : std::string();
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
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        stbi_image_free(pixels);
    }
    textures_.emplace(std::string(relative_path), id);
    return id;
}

void GlRenderer::collect(const Scenes& scenes) {
    items_.clear();
    auto key = [](const glm::vec4& color, int mesh, unsigned tex) {
        return (color.a < 0.999f ? transparent_bit : 0) | (static_cast<std::uint64_t>(mesh) << 32) | tex;
    };
    RenderComponents& components = scenes.game().render_components();
    components.visit_renderers(scenes, [&](Renderer& r) {
        const int mesh = mesh_for(r.mesh);
        GLuint tex = texture(r.texture);
        if (!tex) tex = white_texture_;
        glm::vec4 color = r.color;
        glm::vec2 offset = r.texture_offset;
        const Material& m = r.material();
        // Material vectors the shader knows: a tint and a scrolling offset.
        if (m.has_vector("_Color")) color *= m.get_vector("_Color");
        if (m.has_vector("_Offset")) offset += glm::vec2(m.get_vector("_Offset"));
        items_.push_back({key(color, mesh, tex), {r.game().drawn_poses().matrix(r.transform()), color, {offset, r.texture_scale}}});
        return true;
    });
    components.visit_terrains(scenes, [&](Terrain& t) {
        const int mesh = terrain_mesh_for(t.heights, t.size);
        GLuint tex = texture(t.texture);
        if (!tex) tex = white_texture_;
        glm::vec4 color = t.color;
        if (t.material().has_vector("_Color")) color *= t.material().get_vector("_Color");
        // The tile's corner is its entity's position; it is not turned or scaled.
        const glm::mat4 model = glm::translate(glm::mat4(1.0f), t.transform().position());
        items_.push_back({key(color, mesh, tex) | terrain_bit, {model, color, {0, 0, 1, 1}}});
        return true;
    });
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
}

void GlRenderer::clear(const glm::vec4& colour, int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(colour.r, colour.g, colour.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::draw(const Scenes& scenes, const Camera& camera, int width, int height) {
    clear(camera.background, width, height);
    stats_ = {};
    collect(scenes);
    if (items_.empty()) return;

    instances_.clear();
    for (const Item& item : items_) instances_.push_back(item.instance);
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
    const std::size_t bytes = instances_.size() * sizeof(Instance);
    if (bytes > instance_capacity_) {
        instance_capacity_ = std::max(bytes, instance_capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());

    const glm::mat4 view_proj = camera.projection_matrix(static_cast<float>(width) / static_cast<float>(std::max(height, 1))) *
                                camera.view_matrix();
    glm::vec3 light_dir = glm::normalize(glm::vec3(0.3f, -1.0f, 0.2f));
    glm::vec3 light_color(0.9f), ambient(0.4f);
    if (const Light* light = active_light(scenes)) {
        light_dir = light->transform().forward();
        light_color = glm::vec3(light->color) * light->intensity;
        ambient = glm::vec3(light->color) * light->ambient;
    }
    const glm::vec3 eye = camera.transform().position();
    const float fog_span = std::max(camera.far - camera.fog_start, 0.001f);
    // The blend's centre: where the active terrain's material says, else the eye.
    glm::vec4 centre(camera.transform().position(), 0.0f);
    if (const Terrain* t = active_terrain(scenes); t && t->material().has_vector("_CentrePoint"))
        centre = t->material().get_vector("_CentrePoint");
    for (const Program* p : {&plain_, &textured_, &terrain_}) {
        glUseProgram(p->id);
        if (p->centre >= 0) glUniform4fv(p->centre, 1, glm::value_ptr(centre));
        glUniformMatrix4fv(p->view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
        glUniform3fv(p->camera, 1, glm::value_ptr(eye));
        glUniform3fv(p->light_dir, 1, glm::value_ptr(light_dir));
        glUniform3fv(p->light_color, 1, glm::value_ptr(light_color));
        glUniform3fv(p->ambient, 1, glm::value_ptr(ambient));
        glUniform4fv(p->fog_color, 1, glm::value_ptr(camera.background));
        glUniform3f(p->fog, camera.fog_start, 1.0f / fog_span, camera.fog ? 1.0f : 0.0f);
        glUniform1i(p->texture, 0);
    }
    unsigned current_program = 0;
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The engine's axes are left-handed: counter-clockwise faces come out clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    bool blending = false;
    std::size_t start = 0;
    while (start < items_.size()) {
        std::size_t end = start + 1;
        while (end < items_.size() && items_[end].key == items_[start].key) ++end;
        const std::uint64_t key = items_[start].key;
        if ((key & transparent_bit) && !blending) {
            blending = true;
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        const GpuMesh& mesh = meshes_[static_cast<std::size_t>((key >> 32) & 0x3fffffff)];
        if (mesh.two_sided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        const auto tex = static_cast<GLuint>(key & 0xffffffff);
        const unsigned program = (key & terrain_bit) ? terrain_.id : tex == white_texture_ ? plain_.id : textured_.id;
        if (program != current_program) {
            glUseProgram(program);
            current_program = program;
        }
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
        const std::size_t base = start * sizeof(Instance);
        for (GLuint col = 0; col < 4; ++col)
            glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + offsetof(Instance, model) + col * sizeof(glm::vec4)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, color)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, uv)));
        glDrawElementsInstanced(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(end - start));
        ++stats_.draw_calls;
        stats_.instances += static_cast<int>(end - start);
        start = end;
    }
    particles_.draw(scenes, camera, view_proj, log_);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace rb
