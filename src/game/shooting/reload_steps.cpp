/*
 * Holds the weapon changes that the timed reload chains call in turn; the functions keep no state,
 * so timing and checks belong to the caller.
 */
#include "game/shooting/reload_steps.h"

#include "engine/entity.h"
#include "kits/shooter/fp_weapon.h"

namespace rb::reload_steps {

bool active(const FPWeapon& weapon) { return weapon.entity().active_in_scene(); }

void nudge(FPWeapon& weapon) { weapon.spring_impulse({0.0f, 0.05f, 0.0f}, {0.0f, 0.0f, 0.0f}); }

void switch_pose(FPWeapon& weapon) {
    // The two flags change together, so later steps must test "Reload2".
    weapon.set_state("Reload", false);
    weapon.set_state("Reload2", true);
    weapon.rotation_offset.z = 0.0f;
    weapon.refresh();
}

void kick(FPWeapon& weapon) { weapon.spring_impulse({0.0f, 0.0f, -0.05f}, {5.0f, 0.0f, 0.0f}); }

void end(FPWeapon& weapon) { weapon.set_state("Reload2", false); }

}  // namespace rb::reload_steps
