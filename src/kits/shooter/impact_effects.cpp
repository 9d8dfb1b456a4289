/*
 * Picks and fires the particle emitter for a shot's impact. The instance that woke last is
 * published in `current`, and the static show() goes through it. With none published, or its
 * entity inactive, a hit shows nothing.
 */
#include "kits/shooter/impact_effects.h"

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/render/particle_emitter.h"
#include "kits/shooter/surface_type.h"

namespace rb {

Ref<ImpactEffects> ImpactEffects::current;

void ImpactEffects::wake() { current = this; }

void ImpactEffects::on_destroy() {
    // An older instance being destroyed must not unpublish one that woke after it.
    if (current.get() == this) current = nullptr;
}

ParticleEmitter* ImpactEffects::effect_for(const Entity& hit) const {
    for (const Entity* e = &hit; e; e = e->parent()) {
        const auto* marker = e->get_component<SurfaceType>();
        if (!marker) continue;
        // The nearest marker decides alone: a disabled one ends the search with no effect, not
        // even the fallback. An enabled one whose surface is unlisted gets the fallback.
        if (!marker->enabled()) return nullptr;
        for (std::size_t i = 0; i < surfaces.size() && i < effects.size(); ++i)
            if (surfaces[i] == marker->surface) return effects[i].get();
        return fallback.get();
    }
    return fallback.get();
}

void ImpactEffects::show(const Entity& hit, const glm::vec3& point, const glm::vec3& normal) {
    const ImpactEffects* self = current.get();
    if (!self || !self->entity().active_in_scene()) return;
    if (ParticleEmitter* e = self->effect_for(hit)) e->emit_at(self->count, point + normal * 0.05f, normal);
}

void ImpactEffects::check(SceneCheck& report) const {
    if (surfaces.size() != effects.size()) report.error("/effects", "effects has one emitter for each of the surfaces");
    if (count < 0) report.error("/count", "count is at least 0");
}

void ImpactEffects::describe(Describe<ImpactEffects>& d) {
    d.field<&ImpactEffects::surfaces>("surfaces");
    d.field<&ImpactEffects::effects>("effects");
    d.field<&ImpactEffects::fallback>("fallback");
    d.field<&ImpactEffects::count>("count");
}

}  // namespace rb
