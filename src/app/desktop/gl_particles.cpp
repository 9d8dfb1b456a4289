#include "app/desktop/gl_particles.h"

#include <algorithm>
#include <cstddef>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/desktop/gl.h"
#include "app/desktop/gl_shaders.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/drawn_poses.h"
#include "engine/render/particle_emitter.h"
#include "engine/scenes.h"
#include "engine/transform.h"

namespace rb {

namespace {

// The quad is spread along the camera's right and up, so it always faces the eye. Fog is worked
// out per vertex: a sprite is small beside the fog's range.
constexpr const char* vertex_body = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 i_position_size;
layout(location = 2) in vec4 i_color;
uniform mat4 u_view_proj;
uniform vec3 u_right;
uniform vec3 u_up;
uniform vec3 u_camera;
uniform vec3 u_fog;  // start, 1 / (end - start), on
out vec2 v_corner;
out vec4 v_color;
out float v_fog;
void main() {
    vec3 world = i_position_size.xyz + (u_right * a_corner.x + u_up * a_corner.y) * (0.5 * i_position_size.w);
    v_corner = a_corner;
    v_color = i_color;
    v_fog = u_fog.z * clamp((distance(world, u_camera) - u_fog.x) * u_fog.y, 0.0, 1.0);
    gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

// A round sprite that fades out toward its rim. Blended particles take the fog's colour; added
// ones fade away in fog instead, since adding the fog's colour would brighten the sky.
constexpr const char* fragment_body = R"(
in vec2 v_corner;
in vec4 v_color;
in float v_fog;
uniform vec4 u_fog_color;
uniform float u_additive;
out vec4 out_color;
void main() {
    float r2 = dot(v_corner, v_corner);
    if (r2 >= 1.0) discard;
    float falloff = 1.0 - r2;
    float alpha = v_color.a * falloff * falloff * mix(1.0, 1.0 - v_fog, u_additive);
    vec3 rgb = mix(v_color.rgb, u_fog_color.rgb, v_fog * (1.0 - u_additive));
    out_color = vec4(rgb, alpha);
}
)";

}  // namespace

GlParticles::~GlParticles() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (corners_) glDeleteBuffers(1, &corners_);
    if (instances_buffer_) glDeleteBuffers(1, &instances_buffer_);
    if (program_) glDeleteProgram(program_);
}

bool GlParticles::init(std::string& error) {
    program_ = build_program(vertex_body, fragment_body, error);
    if (!program_) {
        error = "particles: " + error;
        return false;
    }
    u_view_proj_ = glGetUniformLocation(program_, "u_view_proj");
    u_right_ = glGetUniformLocation(program_, "u_right");
    u_up_ = glGetUniformLocation(program_, "u_up");
    u_camera_ = glGetUniformLocation(program_, "u_camera");
    u_fog_ = glGetUniformLocation(program_, "u_fog");
    u_fog_color_ = glGetUniformLocation(program_, "u_fog_color");
    u_additive_ = glGetUniformLocation(program_, "u_additive");

    // A strip of two triangles; the instance attributes are pointed at each call's share.
    const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &corners_);
    glGenBuffers(1, &instances_buffer_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, corners_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    for (GLuint a = 1; a <= 2; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return true;
}

void GlParticles::append(const ParticleEmitter& emitter) {
    const bool local = !emitter.world_space;
    // Particles in the entity's own space ride with it where it is drawn this frame.
    const glm::mat4 model = local ? emitter.game().drawn_poses().matrix(emitter.transform()) : glm::mat4(1.0f);
    // Sizes follow the entity's scale in its own space; one factor is enough for a round sprite.
    const float scale = local ? glm::length(glm::vec3(model[0])) : 1.0f;
    for (const ParticleEmitter::Particle& p : emitter.particles()) {
        const float share = p.age / p.life;
        const glm::vec3 at = local ? glm::vec3(model * glm::vec4(p.position, 1.0f)) : p.position;
        const float size = emitter.size_at(share) * scale;
        const glm::vec4 color = emitter.color_at(share);
        if (size <= 0.0f || color.a <= 0.0f) continue;
        instances_.push_back({glm::vec4(at, size), color});
    }
}

void GlParticles::draw(const Scenes& scenes, const Camera& camera, const glm::mat4& view_proj, const Log& log) {
    last_particles_ = 0;
    if (!tried_) {
        tried_ = true;
        std::string error;
        ready_ = init(error);
        if (!ready_) log.warning(error + "; particles are not drawn");
    }
    if (!ready_) return;

    const glm::vec3 eye = camera.transform().position();
    blended_.clear();
    additive_.clear();
    scenes.game().render_components().visit_emitters(scenes, [&](ParticleEmitter& e) {
        if (e.live() == 0) return true;
        // Where its particles are: a world-space emitter often serves a whole scene from one
        // entity, so its own place says little.
        glm::vec3 centre = e.transform().position();
        if (e.world_space) {
            glm::vec3 sum(0.0f);
            for (const ParticleEmitter::Particle& p : e.particles()) sum += p.position;
            centre = sum / static_cast<float>(e.live());
        }
        (e.additive ? additive_ : blended_).push_back({glm::dot(centre - eye, centre - eye), &e});
        return true;
    });
    if (blended_.empty() && additive_.empty()) return;
    std::sort(blended_.begin(), blended_.end(), [](const Sorted& a, const Sorted& b) { return a.distance > b.distance; });

    instances_.clear();
    for (const Sorted& s : blended_) append(*s.emitter);
    const std::size_t blended_count = instances_.size();
    for (const Sorted& s : additive_) append(*s.emitter);
    if (instances_.empty()) return;
    last_particles_ = static_cast<int>(instances_.size());

    glBindBuffer(GL_ARRAY_BUFFER, instances_buffer_);
    const std::size_t bytes = instances_.size() * sizeof(Instance);
    if (bytes > instance_capacity_) {
        instance_capacity_ = std::max(bytes, instance_capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());

    // The camera's right and up in the world: the first two rows of the view's rotation.
    const glm::mat4 view = camera.view_matrix();
    const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
    const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
    const float fog_span = std::max(camera.far - camera.fog_start, 0.001f);
    glUseProgram(program_);
    glUniformMatrix4fv(u_view_proj_, 1, GL_FALSE, glm::value_ptr(view_proj));
    glUniform3fv(u_right_, 1, glm::value_ptr(right));
    glUniform3fv(u_up_, 1, glm::value_ptr(up));
    glUniform3fv(u_camera_, 1, glm::value_ptr(eye));
    glUniform3f(u_fog_, camera.fog_start, 1.0f / fog_span, camera.fog ? 1.0f : 0.0f);
    glUniform4fv(u_fog_color_, 1, glm::value_ptr(camera.background));

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, instances_buffer_);
    const auto call = [&](std::size_t first, std::size_t count, bool additive) {
        if (count == 0) return;
        const std::size_t base = first * sizeof(Instance);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, position_size)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, color)));
        glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glUniform1f(u_additive_, additive ? 1.0f : 0.0f);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
    };
    call(0, blended_count, false);
    call(blended_count, instances_.size() - blended_count, true);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace rb
