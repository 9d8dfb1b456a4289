/*
 * Turns a hit on the head into the body's death by calling `Movenav::Death` directly, so the
 * body's `life` and health bar stay as they were.
 */
#include "game/creatures/HeadShort.h"

#include "engine/game.h"
#include "engine/physics/box_collider.h"
#include "game/creatures/Movenav.h"

namespace rb {

void HeadShort::Damage(const DamageRecord&) {
    Movenav* body = ob.get();
    if (!body) {
        if (!warned_) {
            warned_ = true;
            game().log().warning("HeadShort on " + entity().name() + " has no body (ob); the hit does nothing");
        }
        return;
    }
    if (death || body->death) return;
    if (auto* box = entity().get_component<BoxCollider>()) box->set_enabled(false);
    body->Death();
    // `Movenav::Death` sets neither flag; the body's own keeps a later body hit from paying and
    // counting again.
    death = true;
    body->death = true;
}

void HeadShort::describe(Describe<HeadShort>& d) {
    d.field<&HeadShort::health>("health");
    d.field<&HeadShort::death_sound>("death_sound");
    d.field<&HeadShort::ob>("ob");
    d.field<&HeadShort::death>("death");
}

}  // namespace rb
