/*
 * Runs the shotgun's reload as a chain of delayed calls that share no state but the weapon and its
 * pose flags. After the ordinary start, nudges come at 0.18, 0.40, 0.62 and 0.84 s, the pose
 * switch at 0.99 s, the kick at 1.34 s and the end at 1.44 s. Steps 1, 5 and 6 check the weapon
 * and can stop the chain.
 */
#include "game/shooting/FPShotgunReloader.h"

#include "game/shooting/reload_steps.h"
#include "kits/shooter/fp_weapon.h"

namespace rb {

// Each step schedules the next one; a step whose condition fails ends the chain. The second to
// fourth nudges run whatever happens to the weapon once the first has run.

void FPShotgunReloader::OnStart_Reload() {
    if (!weapon_is_own() || m_Timer.active()) return;
    start_reload();
    call_delayed<&FPShotgunReloader::step1, &FPShotgunReloader::m_Timer>(*this, 0.18f);
}

void FPShotgunReloader::step1() {
    FPWeapon* w = weapon.get();
    if (!w || !reload_steps::active(*w) || !w->state("Reload")) return;
    reload_steps::nudge(*w);
    call_delayed<&FPShotgunReloader::step2>(*this, 0.22f);
}

void FPShotgunReloader::step2() {
    if (FPWeapon* w = weapon.get()) reload_steps::nudge(*w);
    // Scheduled outside the if, so the chain keeps its timing even when the weapon is gone; step3
    // and step4 do the same.
    call_delayed<&FPShotgunReloader::step3>(*this, 0.22f);
}

void FPShotgunReloader::step3() {
    if (FPWeapon* w = weapon.get()) reload_steps::nudge(*w);
    call_delayed<&FPShotgunReloader::step4>(*this, 0.22f);
}

void FPShotgunReloader::step4() {
    if (FPWeapon* w = weapon.get()) reload_steps::nudge(*w);
    call_delayed<&FPShotgunReloader::step5>(*this, 0.15f);
}

void FPShotgunReloader::step5() {
    FPWeapon* w = weapon.get();
    // The first check since step1: a weapon that was lost, deactivated or taken out of "Reload"
    // during the nudges stops here, before its pose changes.
    if (!w || !reload_steps::active(*w) || !w->state("Reload")) return;
    reload_steps::switch_pose(*w);
    call_delayed<&FPShotgunReloader::step6>(*this, 0.35f);
}

void FPShotgunReloader::step6() {
    FPWeapon* w = weapon.get();
    if (!w || !reload_steps::active(*w) || !w->state("Reload2")) return;
    reload_steps::kick(*w);
    call_delayed<&FPShotgunReloader::step7>(*this, 0.1f);
}

void FPShotgunReloader::step7() {
    if (FPWeapon* w = weapon.get()) reload_steps::end(*w);
}

void FPShotgunReloader::describe(Describe<FPShotgunReloader>& d) {
    d.field<&FPShotgunReloader::weapon>("weapon");
    d.handler<&FPShotgunReloader::OnStart_Reload>("OnStart_Reload");
}

}  // namespace rb
