#pragma once
// Draws every ParticleEmitter's particles after the opaque geometry: one camera-facing quad per
// particle, a soft round sprite worked out in the pixel shader (no texture), in two instanced
// calls. Blended emitters go first, farthest first by the middle of their particles (a coarse
// sort: particles within one emitter keep their order), without depth writes; additive ones
// (fire, sparks) after them, where order does not matter. The per-frame lists keep their capacity, so a steady scene
// allocates nothing while it draws.

#include <cstddef>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace rb {

class Camera;
class Log;
class ParticleEmitter;
class Scenes;

class GlParticles {
public:
    GlParticles() = default;
    ~GlParticles();
    GlParticles(const GlParticles&) = delete;
    GlParticles& operator=(const GlParticles&) = delete;

    // Needs the current GL context and the depth buffer of the frame drawn. Builds its shader on
    // first use; when that fails it says why on `log` once and draws nothing from then on.
    void draw(const Scenes& scenes, const Camera& camera, const glm::mat4& view_proj, const Log& log);

    int last_particles() const { return last_particles_; }

private:
    struct Instance {
        glm::vec4 position_size;  // world position [m], size across [m]
        glm::vec4 color;
    };
    struct Sorted {
        float distance;  // [m²] from the eye to the emitter
        ParticleEmitter* emitter;
    };

    bool init(std::string& error);
    void append(const ParticleEmitter& emitter);

    bool tried_ = false;
    bool ready_ = false;
    unsigned program_ = 0, vao_ = 0, corners_ = 0, instances_buffer_ = 0;
    std::size_t instance_capacity_ = 0;
    int u_view_proj_ = -1, u_right_ = -1, u_up_ = -1, u_camera_ = -1, u_fog_ = -1, u_fog_color_ = -1, u_additive_ = -1;
    std::vector<Sorted> blended_, additive_;
    std::vector<Instance> instances_;
    int last_particles_ = 0;
};

}  // namespace rb
