#pragma once
// The fire, smoke and flying debris of a bomb going off, drawn by the scene's world-space
// emitters, which outlive the bomb (its own parts go with it). One per scene, published while it
// lives; TriggerExplosion calls show() where the bomb strikes. Drawing only.

#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class ParticleEmitter;

class ExplosionEffects : public Component {
public:
    Ref<ParticleEmitter> fire;
    Ref<ParticleEmitter> smoke;
    Ref<ParticleEmitter> debris;
    int fire_count = 60;    // [>= 0] particles of each part per explosion
    int smoke_count = 40;
    int debris_count = 30;

    // The scene's one, or null.
    static Ref<ExplosionEffects> current;

    // An explosion at `point` [world]; nothing when the scene has no ExplosionEffects.
    static void show(const glm::vec3& point);

    void wake() override;
    void on_destroy() override;

    void check(SceneCheck& report) const;
    static void describe(Describe<ExplosionEffects>& d);
    static void reset_statics() { current = nullptr; }
};

}  // namespace rb
