/*
 * Carries out the stage tables: has_needs decides whether a chain may go on, and apply turns a
 * stage's move into a spring impulse or a state change. The states set by switch_pose are what a
 * later active_reload2 stage tests.
 */
#include "game/shooting/reload_steps.h"

#include "engine/entity.h"
#include "kits/shooter/fp_weapon.h"

namespace rb::reload_steps {

bool has_needs(Needs needs, const FPWeapon* w) {
    switch (needs) {
        case Needs::nothing: return true;
        case Needs::reload: return w && w->state("Reload");
        case Needs::active_reload: return w && active(*w) && w->state("Reload");
        case Needs::active_reload2: return w && active(*w) && w->state("Reload2");
    }
    // Reached only by a value outside the enum; play_stages then ends the chain.
    return false;
}

void apply(Move move, FPWeapon& w) {
    switch (move) {
        case Move::nudge: nudge(w); break;
        case Move::switch_pose: switch_pose(w); break;
        case Move::kick: kick(w); break;
        case Move::end: end(w); break;
    }
}

bool active(const FPWeapon& weapon) { return weapon.entity().active_in_scene(); }

void nudge(FPWeapon& weapon) { weapon.spring_impulse({0.0f, 0.05f, 0.0f}, {0.0f, 0.0f, 0.0f}); }

void switch_pose(FPWeapon& weapon) {
    weapon.set_state("Reload", false);
    weapon.set_state("Reload2", true);
    weapon.rotation_offset.z = 0.0f;
    weapon.refresh();
}

void kick(FPWeapon& weapon) { weapon.spring_impulse({0.0f, 0.0f, -0.05f}, {5.0f, 0.0f, 0.0f}); }

// Its stage needs nothing, so a weapon put away just after the kick still leaves "Reload2".
void end(FPWeapon& weapon) { weapon.set_state("Reload2", false); }

}  // namespace rb::reload_steps
