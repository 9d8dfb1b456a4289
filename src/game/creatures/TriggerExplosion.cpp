#include "game/creatures/TriggerExplosion.h"

#include "engine/game.h"
#include "engine/physics/collider.h"
#include "game/creatures/ExplosionEffects.h"

namespace rb {

void TriggerExplosion::collision_enter(Collider& other) {
    if (other.entity().tag() != mytag) return;
    if (Entity* explosion = child.get()) explosion->set_active(true);
    // A bomb that bounces strikes again before it goes: one blast of particles is enough.
    if (!shown_) ExplosionEffects::show(transform().position());
    shown_ = true;
    game().scenes().remove(entity(), time);
}

void TriggerExplosion::describe(Describe<TriggerExplosion>& d) {
    d.field<&TriggerExplosion::mytag>("mytag");
    d.field<&TriggerExplosion::child>("child");
    d.field<&TriggerExplosion::time>("time");
}

}  // namespace rb
