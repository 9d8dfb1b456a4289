#include "game/shooting/FPShotgunReloader.h"

#include "game/shooting/reload_steps.h"
#include "kits/shooter/fp_weapon.h"

namespace rb {

void FPShotgunReloader::OnStart_Reload() {
    if (!weapon_is_own() || first_stage_waits_) return;
    start_reload();
    // A start once the first stage has run plays a second chain beside the first.
    first_stage_waits_ = true;
    call_later(reload_steps::run(this, reload_steps::shotgun, &first_stage_waits_));
}

void FPShotgunReloader::describe(Describe<FPShotgunReloader>& d) {
    d.field<&FPShotgunReloader::weapon>("weapon");
    d.handler<&FPShotgunReloader::OnStart_Reload>("OnStart_Reload");
}

}  // namespace rb
