#pragma once
// Water that splashes: on its entity's trigger collider, a body that falls or drives in throws
// up a splash where it meets the surface, and one that keeps moving through it trails spray,
// more the faster it goes. The emitter is a world-space ParticleEmitter. Drawing only.

#include "engine/registry.h"

namespace rb {

class ParticleEmitter;

class WaterSplash : public Component {
public:
    Ref<ParticleEmitter> splash;
    float surface = 0.05f;    // [m, local y] the water's surface on this entity
    int splash_count = 40;    // [>= 0] particles as a body enters
    float spray_rate = 6.0f;  // [particles / s per m/s] while a body moves through

    // At every physics step of an overlap with the trigger.
    void trigger_enter(Collider& other) override;
    void trigger_stay(Collider& other) override;

    void check(SceneCheck& report) const;
    static void describe(Describe<WaterSplash>& d);

private:
    float spray_owed_ = 0.0f;
};

}  // namespace rb
