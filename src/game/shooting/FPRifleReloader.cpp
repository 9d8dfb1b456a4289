/*
 * Runs the rifle's reload as a chain of delayed calls. OnStart_Reload does the ordinary start,
 * then steps 1 to 5 fire 0.4, 0.8, 0.95, 1.3 and 1.4 s after it: two nudges, the pose switch, the
 * kick and the end. Each step looks the weapon up again, because it may have gone during the wait.
 */
#include "game/shooting/FPRifleReloader.h"

#include "game/shooting/reload_steps.h"
#include "kits/shooter/fp_weapon.h"

namespace rb {

// Each step schedules the next one; a step whose condition fails ends the chain.

void FPRifleReloader::OnStart_Reload() {
    if (!weapon_is_own() || m_Timer.active()) return;
    start_reload();
    // Only this first wait is held in m_Timer, so the check above ignores a second start just
    // until step1 fires.
    call_delayed<&FPRifleReloader::step1, &FPRifleReloader::m_Timer>(*this, 0.4f);
}

void FPRifleReloader::step1() {
    FPWeapon* w = weapon.get();
    if (!w || !reload_steps::active(*w) || !w->state("Reload")) return;
    reload_steps::nudge(*w);
    call_delayed<&FPRifleReloader::step2>(*this, 0.4f);
}

void FPRifleReloader::step2() {
    FPWeapon* w = weapon.get();
    if (!w || !w->state("Reload")) return;
    reload_steps::nudge(*w);
    call_delayed<&FPRifleReloader::step3>(*this, 0.15f);
}

void FPRifleReloader::step3() {
    FPWeapon* w = weapon.get();
    if (!w || !reload_steps::active(*w) || !w->state("Reload")) return;
    reload_steps::switch_pose(*w);
    call_delayed<&FPRifleReloader::step4>(*this, 0.35f);
}

void FPRifleReloader::step4() {
    FPWeapon* w = weapon.get();
    // step3 has turned "Reload" off and "Reload2" on, so from here the chain depends on the second
    // state.
    if (!w || !reload_steps::active(*w) || !w->state("Reload2")) return;
    reload_steps::kick(*w);
    call_delayed<&FPRifleReloader::step5>(*this, 0.1f);
}

void FPRifleReloader::step5() {
    if (FPWeapon* w = weapon.get()) reload_steps::end(*w);
}

void FPRifleReloader::describe(Describe<FPRifleReloader>& d) {
    d.field<&FPRifleReloader::weapon>("weapon");
    d.handler<&FPRifleReloader::OnStart_Reload>("OnStart_Reload");
}

}  // namespace rb
