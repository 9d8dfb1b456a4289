/*
 * Holds the GLSL text of the lit, depth and sky shaders and turns a vertex and pixel pair into a
 * linked GL program. The chosen kind picks two bodies, the same defines go in front of both, and
 * build_program adds the common header, compiles and links. The uniform locations are then looked
 * up once and kept in GlProgram, so drawing code needs no name lookups. A failure at any stage
 * comes back as 0 or false with the GL log in the error string. All of it needs a current GL
 * context.
 */
#include "app/desktop/gl_shaders.h"

#include "app/desktop/gl.h"

namespace rb {

namespace {

// Lighting is worked out per vertex (exact for the flat faces of boxes and planes, smooth enough
// on round meshes) and split in two, the ambient part and the sun's, so the pixel shader only
// scales the sun's by the shadow; fog per pixel, since one ground quad may span the whole fog
// range. The texture is sampled only by the textured variants.
constexpr const char* lit_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in mat4 i_model;
layout(location = 7) in vec4 i_color;
layout(location = 8) in vec4 i_uv;
layout(location = 9) in vec3 a_color;
uniform mat4 u_view_proj;
uniform vec3 u_camera;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;         // from the sky: all of it on faces looking up
uniform vec3 u_ground_ambient;  // bounced off the ground: all of it on faces looking down
uniform vec3 u_fog;             // start, 1 / (end - start), on
out vec2 v_uv;
out vec4 v_color;
out vec3 v_sun;
#ifdef TERRAIN
// The terrain's chunks are finely cut near the eye, so its distance terms are worked out per
// vertex: the fog, and the blend toward the coarse copy of its texture.
uniform vec4 u_centre;  // the terrain material's "_CentrePoint"
out vec2 v_far;
#else
out vec3 v_world;
#endif
#ifdef SHADOWS
uniform mat4 u_shadow_matrix;
out vec3 v_shadow;
#endif
void main() {
    vec4 world = i_model * vec4(a_position, 1.0);
#ifdef TERRAIN
    v_far = vec2(u_fog.z * clamp((distance(world.xyz, u_camera) - u_fog.x) * u_fog.y, 0.0, 1.0),
                 smoothstep(30.0, 220.0, distance(world.xz, u_centre.xz)));
#else
    v_world = world.xyz;
#endif
    // Exact for the axis-aligned normals of boxes under any scale; close enough elsewhere.
    vec3 n = normalize(mat3(i_model) * a_normal);
    float diffuse = max(dot(n, -u_light_dir), 0.0);
    // The vertex's palette colour (white but on coloured models) under the renderer's tint.
    vec4 albedo = vec4(i_color.rgb * a_color, i_color.a);
    v_color = vec4(albedo.rgb * mix(u_ground_ambient, u_ambient, n.y * 0.5 + 0.5), albedo.a);
    v_sun = albedo.rgb * u_light_color * diffuse;
#ifdef SHADOWS
    // The light's projection is orthographic, so the map's coordinates interpolate exactly.
    v_shadow = (u_shadow_matrix * world).xyz;
#endif
    v_uv = a_uv * i_uv.zw + i_uv.xy;
    gl_Position = u_view_proj * world;
}
)";

// Fog per pixel for renderers, since one box (a road) may span the whole fog range.
constexpr const char* lit_fragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec3 v_sun;
#ifdef TERRAIN
in vec2 v_far;
#else
in vec3 v_world;
uniform vec3 u_camera;
uniform vec3 u_fog;  // start, 1 / (end - start), on
#endif
uniform sampler2D u_texture;
uniform vec4 u_fog_color;
#ifdef SHADOWS
uniform highp sampler2DShadow u_shadow_map;
uniform vec2 u_shadow;  // a texel of the map, depth bias
in vec3 v_shadow;
// 1 in the sun, 0 in shadow. The one lookup compares the four nearest texels and blends them
// (the map filters linearly), which softens the edge by a texel. Toward the edge of the
// map the shadow fades out rather than stopping at a line.
float sunlit() {
    vec3 p = vec3(v_shadow.xy, v_shadow.z - u_shadow.y);
    vec2 edge = abs(p.xy - 0.5) * 2.0;
    float fade = smoothstep(0.8, 1.0, max(edge.x, edge.y));
    if (fade >= 1.0 || p.z > 1.0) return 1.0;
    float s = texture(u_shadow_map, p);
    return mix(s, 1.0, fade);
}
#endif
out vec4 out_color;
void main() {
#ifdef SHADOWS
    vec4 lit = vec4(v_color.rgb + v_sun * sunlit(), v_color.a);
#else
    vec4 lit = vec4(v_color.rgb + v_sun, v_color.a);
#endif
#if defined(TERRAIN)
    // Near the centre point the ground shows its texture at its own scale; farther out a ten
    // times coarser copy, a shade darker, takes over, which hides the repeats on distant hills
    // (left out at the lowest quality: a second lookup on most of the screen's pixels).
#ifdef COARSE_COPY
    vec4 ground = mix(texture(u_texture, v_uv), texture(u_texture, v_uv * 0.1) * vec4(0.8, 0.85, 0.78, 1.0), v_far.y);
#else
    vec4 ground = texture(u_texture, v_uv);
#endif
    vec4 base = ground * lit;
    float fog = v_far.x;
#else
#if defined(TEXTURED)
    vec4 base = texture(u_texture, v_uv) * lit;
#else
    vec4 base = lit;
#endif
    float fog = u_fog.z * clamp((distance(v_world, u_camera) - u_fog.x) * u_fog.y, 0.0, 1.0);
#endif
    out_color = vec4(mix(base.rgb, u_fog_color.rgb, fog), base.a);
}
)";

// Uses the same attribute locations as lit_vertex (position at 0, the model matrix at 3 to 6), so
// vertex arrays set up for the lit pass fit this one too. Change the locations in both places
// together.
constexpr const char* depth_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in mat4 i_model;
uniform mat4 u_view_proj;
void main() { gl_Position = u_view_proj * (i_model * vec4(a_position, 1.0)); }
)";

// Empty on purpose: depth is written by the fixed pipeline, and this pass has no colour to output.
constexpr const char* depth_fragment = R"(
void main() {}
)";

// One triangle over the whole screen at the far plane, drawn after the opaque batches where
// nothing else was: the ray through each pixel picks the sky's colour, the horizon's (the fog's)
// blending into the zenith's, with the sun's disc and glow in the light's direction.
constexpr const char* sky_vertex = R"(
uniform mat4 u_inverse_view_proj;
uniform vec3 u_camera;
out vec3 v_ray;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vec4 far_point = u_inverse_view_proj * vec4(p, 1.0, 1.0);
    v_ray = far_point.xyz / far_point.w - u_camera;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The square root makes the colour leave the horizon quickly: a ray with d.y = 0.25 is already
// halfway to the zenith colour, and rays below the horizon clamp to the horizon's. u_light_dir
// points the way the light travels, hence the minus sign, and must be of unit length for the
// thresholds to hold: the disc's edge runs from about 1.7 degrees off the sun's centre (0.99955)
// to 1.3 (0.99975). The glow adds at most a quarter of the light's colour.
constexpr const char* sky_fragment = R"(
in vec3 v_ray;
uniform vec4 u_fog_color;  // the horizon
uniform vec3 u_zenith;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
out vec4 out_color;
void main() {
    vec3 d = normalize(v_ray);
    vec3 sky = mix(u_fog_color.rgb, u_zenith, sqrt(clamp(d.y, 0.0, 1.0)));
    float toward = max(dot(d, -u_light_dir), 0.0);
    sky += u_light_color * (smoothstep(0.99955, 0.99975, toward) + 0.25 * pow(toward, 64.0));
    out_color = vec4(sky, 1.0);
}
)";

// Returns a shader the caller must delete, or 0 with the driver's log in error. On success error
// is left as it was, so test the result and not the string.
unsigned compile(GLenum kind, const std::string& source, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Longer logs are cut to fit, with the terminating zero kept.
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Both stages get the same defines because their inputs and outputs must match: with TERRAIN the
// vertex shader writes v_far and the pixel shader reads it, while without it both use v_world.
// Each body starts with a line break, so the last define needs none of its own, but several
// defines must be separated by one. In the lit pixel shader TERRAIN wins over TEXTURED, and
// COARSE_COPY has an effect only with TERRAIN.
bool link_program(GlProgram& p, ShaderKind kind, const std::string& defines, std::string& error) {
    const char* vertex_body = kind == ShaderKind::lit ? lit_vertex : kind == ShaderKind::depth ? depth_vertex : sky_vertex;
    const char* fragment_body = kind == ShaderKind::lit ? lit_fragment : kind == ShaderKind::depth ? depth_fragment : sky_fragment;
    // The joined strings are temporaries that live until this call returns, long enough since GL
    // copies the source text.
    return link_program(p, (defines + vertex_body).c_str(), (defines + fragment_body).c_str(), error);
}

// The caller owns the returned program and deletes it with glDeleteProgram.
unsigned build_program(const char* vertex_body, const char* fragment_body, std::string& error) {
    const std::string head(glsl_header);
    const GLuint vs = compile(GL_VERTEX_SHADER, head + vertex_body, error);
    if (!vs) return 0;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, head + fragment_body, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // An attached shader is only marked for deletion here and goes away with the program, so
    // nothing has to remember the two shader names.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    // Two shaders that compile can still fail to link, for example when the pixel shader reads an
    // input the vertex shader does not write.
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
        error = std::string("shader program: ") + log;
        glDeleteProgram(id);
        return 0;
    }
    return id;
}

// On failure p.id is 0 and the locations keep their earlier values. On success a uniform the
// program does not use gets -1, which glUniform calls silently ignore, so one setup routine can
// serve every variant.
bool link_program(GlProgram& p, const char* vertex_body, const char* fragment_body, std::string& error) {
    p.id = build_program(vertex_body, fragment_body, error);
    if (!p.id) return false;
    p.view_proj = glGetUniformLocation(p.id, "u_view_proj");
    p.camera = glGetUniformLocation(p.id, "u_camera");
    p.light_dir = glGetUniformLocation(p.id, "u_light_dir");
    p.light_color = glGetUniformLocation(p.id, "u_light_color");
    // The two ambient colours are mixed by n.y * 0.5 + 0.5: a wall, with n.y = 0, gets half of
    // each.
    p.ambient = glGetUniformLocation(p.id, "u_ambient");
    p.ground_ambient = glGetUniformLocation(p.id, "u_ground_ambient");
    p.fog_color = glGetUniformLocation(p.id, "u_fog_color");
    // With fog from 50 to 250 the value is (50, 0.005, 1): at distance 150 the fog is (150 - 50) *
    // 0.005 = 0.5. A third component of 0 turns it off.
    p.fog = glGetUniformLocation(p.id, "u_fog");
    p.texture = glGetUniformLocation(p.id, "u_texture");
    // Only x and z count, so height does not affect the blend: it starts 30 units from this point,
    // is half done at 125 and complete at 220.
    p.centre = glGetUniformLocation(p.id, "u_centre");
    // Must take world positions straight to the 0 to 1 range of the map in x, y and depth, since
    // the shaders neither divide by w nor rescale.
    p.shadow_matrix = glGetUniformLocation(p.id, "u_shadow_matrix");
    p.shadow_map = glGetUniformLocation(p.id, "u_shadow_map");
    // The bias is taken off the depth before the comparison, so that a surface does not shadow
    // itself: at depth 0.500 against a stored 0.499, a bias of 0.002 gives 0.498, which counts as
    // lit.
    p.shadow = glGetUniformLocation(p.id, "u_shadow");
    p.inverse_view_proj = glGetUniformLocation(p.id, "u_inverse_view_proj");
    p.zenith = glGetUniformLocation(p.id, "u_zenith");
    return true;
}

}  // namespace rb
