/*
 * Manages two offscreen framebuffers, a depth-only one for shadows and a colour and depth one for
 * the scene, plus the pass that smooths the scene into the window. Each begin binds its
 * framebuffer, allocating storage only when the size differs from the last one, and checks that it
 * is complete. For the scene, init must succeed first, then each frame runs begin, the draws and
 * resolve. A failed begin leaves resolve with nothing to do, so the caller can draw to the window
 * instead. Construction makes no GL calls, but everything else that touches GL objects, the
 * destructors included, needs the context current.
 */
#include "app/desktop/gl_targets.h"

#include <algorithm>

#include "app/desktop/gl.h"
#include "app/desktop/gl_shaders.h"

namespace rb {

ShadowTarget::~ShadowTarget() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_) glDeleteTextures(1, &texture_);
}

// On success the framebuffer and viewport stay set to the map, so the caller must set its own
// before drawing the scene. On failure the window's framebuffer is bound again.
bool ShadowTarget::begin(int resolution) {
    if (resolution != resolution_) {
        // The names are made once and kept when the size changes, with only the storage replaced,
        // so texture() gives the same name after a resize.
        if (!texture_) glGenTextures(1, &texture_);
        if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        // Compared, not read: each lookup answers how much of the four nearest texels is lit.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Keeps the filter at the map's border from blending in texels of the opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // A lookup gives 1 where the tested depth is no farther than the stored one, which is the
        // lit case in the pixel shader's sunlit().
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
        // There is no colour attachment, so drawing and reading colour are turned off; some GL
        // versions call the framebuffer incomplete otherwise.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        // Stored before the check below, so a size that failed is not allocated again on the next
        // call, only checked again.
        resolution_ = resolution;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    glViewport(0, 0, resolution, resolution);
    // glClear obeys the depth mask: if an earlier pass left it off, the old shadows would stay in
    // the map.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    return true;
}

namespace {

// Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), a triangle that covers the whole
// screen once clipped. v_uv runs to 2 at the far corners, which makes it exactly 0 to 1 across the
// visible part. No vertex buffer is needed.
constexpr const char* smooth_vertex = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    v_uv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The pixel and its four diagonal neighbours, read unfiltered, give the neighbourhood's
// brightness range; only where that range is wide (an edge) are two pairs of filtered lookups
// along the edge blended in, the wider pair kept unless it overshoots the range. Most pixels
// are no edge and cost five plain reads.
constexpr const char* smooth_fragment = R"(
uniform sampler2D u_picture;
uniform vec2 u_texel;
in vec2 v_uv;
out vec4 out_color;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(u_picture, 0) - 1;
    vec3 centre = texelFetch(u_picture, at, 0).rgb;
    float nw = luma(texelFetch(u_picture, clamp(at + ivec2(-1, 1), ivec2(0), last), 0).rgb);
    float ne = luma(texelFetch(u_picture, clamp(at + ivec2(1, 1), ivec2(0), last), 0).rgb);
    float sw = luma(texelFetch(u_picture, clamp(at + ivec2(-1, -1), ivec2(0), last), 0).rgb);
    float se = luma(texelFetch(u_picture, clamp(at + ivec2(1, -1), ivec2(0), last), 0).rgb);
    float m = luma(centre);
    float lo = min(m, min(min(nw, ne), min(sw, se)));
    float hi = max(m, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.05, hi * 0.125)) {
        out_color = vec4(centre, 1.0);
        return;
    }
    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0)) * u_texel;
    vec3 a = 0.5 * (texture(u_picture, v_uv - dir / 6.0).rgb + texture(u_picture, v_uv + dir / 6.0).rgb);
    vec3 b = 0.5 * a + 0.25 * (texture(u_picture, v_uv - dir * 0.5).rgb + texture(u_picture, v_uv + dir * 0.5).rgb);
    float lb = luma(b);
    out_color = vec4(lb < lo || lb > hi ? a : b, 1.0);
}
)";

}  // namespace

SceneTarget::~SceneTarget() {
    release();
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

// Has to succeed before begin, which returns false while there is no program.
bool SceneTarget::init(std::string& error) {
    GlProgram p;
    if (!link_program(p, smooth_vertex, smooth_fragment, error)) return false;
    program_ = p.id;
    // GlProgram has no fields for this pass's two uniforms, so they are looked up here and only
    // the id is kept from p.
    texel_ = glGetUniformLocation(program_, "u_texel");
    picture_ = glGetUniformLocation(program_, "u_picture");
    // Stays empty, since the triangle comes from gl_VertexID, but a core profile context refuses
    // to draw without a vertex array bound.
    glGenVertexArrays(1, &vao_);
    return true;
}

// Frees only what depends on the size; the program and vertex array survive a resize. Zeroing the
// names and the size makes a second call do nothing and the next begin allocate afresh.
void SceneTarget::release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteTextures(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = colour_ = depth_ = 0;
    width_ = height_ = 0;
}

bool SceneTarget::begin(int width, int height) {
    // Cleared before any early return, so that a resolve after a failed begin does not draw an old
    // picture.
    active_ = false;
    if (broken_ || !program_ || width <= 0 || height <= 0) return false;
    if (width != width_ || height != height_) {
        release();
        glGenFramebuffers(1, &framebuffer_);
        glGenTextures(1, &colour_);
        glGenRenderbuffers(1, &depth_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps, which this texture lacks, and the
        // smoothing pass needs blended lookups between texels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A renderbuffer is enough for depth, as the smoothing pass reads only the colour.
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        width_ = width;
        height_ = height;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Not tried again: the window gets the picture unsmoothed from then on.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        release();
        broken_ = true;
        return false;
    }
    active_ = true;
    return true;
}

void SceneTarget::resolve() {
    if (!active_) return;
    active_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The picture must map to the window pixel for pixel, because the shader uses gl_FragCoord
    // directly as the texel to fetch.
    glViewport(0, 0, width_, height_);
    // These three are left off afterwards, so the next scene pass has to turn on what it needs.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(program_);
    // The size of one texel in texture coordinates: 1/1280 and 1/720 for a 1280 x 720 picture. The
    // shader limits its direction to 8 texels each way and steps at most half of that, so lookups
    // reach up to 4 texels from the pixel.
    glUniform2f(texel_, 1.0f / static_cast<float>(width_), 1.0f / static_cast<float>(height_));
    glUniform1i(picture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

}  // namespace rb
