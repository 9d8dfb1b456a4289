#pragma once
// Where a shot lands, the scene shows a puff of particles: the emitter listed for the surface of
// the object hit (the SurfaceType on it or its nearest marked ancestor: "Flesh" for blood on a
// creature), or `fallback` (dust and chips) for objects with no marker. A disabled marker shows
// nothing, as a dead body does. One per scene, published while it lives; weapons call show().
// The emitters are world-space ParticleEmitters. Drawing only.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class Entity;
class ParticleEmitter;

class ImpactEffects : public Component {
public:
    std::vector<std::string> surfaces;           // surface names, exact
    std::vector<Ref<ParticleEmitter>> effects;   // the emitter of each name, in the same order
    Ref<ParticleEmitter> fallback;               // for objects with no marker; none: nothing
    int count = 14;                              // [>= 0] particles per hit

    // The scene's one, or null.
    static Ref<ImpactEffects> current;

    // A hit on `hit` at `point` [world] on a face whose outward normal is `normal`.
    static void show(const Entity& hit, const glm::vec3& point, const glm::vec3& normal);
    // The emitter a hit on `hit` uses; null for none.
    ParticleEmitter* effect_for(const Entity& hit) const;

    void wake() override;
    void on_destroy() override;

    void check(SceneCheck& report) const;
    static void describe(Describe<ImpactEffects>& d);
    static void reset_statics() { current = nullptr; }
};

}  // namespace rb
