/*
 * Emits one burst from each of three emitters through a static call, so the caller needs no
 * reference to the component. wake() publishes the instance in `current`, replacing an earlier
 * one, and on_destroy() withdraws it. An emitter that is not set is skipped without affecting the
 * others.
 */
#include "game/creatures/ExplosionEffects.h"

#include "engine/entity.h"
#include "engine/render/particle_emitter.h"

namespace rb {

Ref<ExplosionEffects> ExplosionEffects::current;

void ExplosionEffects::wake() { current = this; }

void ExplosionEffects::on_destroy() {
    // If another instance woke after this one, `current` is already that one and must survive this
    // destruction.
    if (current.get() == this) current = nullptr;
}

void ExplosionEffects::show(const glm::vec3& point) {
    const ExplosionEffects* self = current.get();
    if (!self || !self->entity().active_in_scene()) return;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    // The bursts start at different heights: for a point at height 2, fire at 2.5, smoke at 3 and
    // debris at 2.3.
    if (ParticleEmitter* e = self->fire.get()) e->emit_at(self->fire_count, point + up * 0.5f, up);
    if (ParticleEmitter* e = self->smoke.get()) e->emit_at(self->smoke_count, point + up, up);
    if (ParticleEmitter* e = self->debris.get()) e->emit_at(self->debris_count, point + up * 0.3f, up);
}

void ExplosionEffects::check(SceneCheck& report) const {
    if (fire_count < 0) report.error("/fire_count", "fire_count is at least 0");
    if (smoke_count < 0) report.error("/smoke_count", "smoke_count is at least 0");
    if (debris_count < 0) report.error("/debris_count", "debris_count is at least 0");
}

void ExplosionEffects::describe(Describe<ExplosionEffects>& d) {
    d.field<&ExplosionEffects::fire>("fire");
    d.field<&ExplosionEffects::smoke>("smoke");
    d.field<&ExplosionEffects::debris>("debris");
    d.field<&ExplosionEffects::fire_count>("fire_count");
    d.field<&ExplosionEffects::smoke_count>("smoke_count");
    d.field<&ExplosionEffects::debris_count>("debris_count");
}

}  // namespace rb
