#include "game/shooting/FPRifleReloader.h"

#include "game/shooting/reload_steps.h"
#include "kits/shooter/fp_weapon.h"

namespace rb {

void FPRifleReloader::OnStart_Reload() {
    if (!weapon_is_own() || first_stage_waits_) return;
    start_reload();
    // A start once the first stage has run plays a second chain beside the first.
    first_stage_waits_ = true;
    call_later(reload_steps::run(this, reload_steps::rifle, &first_stage_waits_));
}

void FPRifleReloader::describe(Describe<FPRifleReloader>& d) {
    d.field<&FPRifleReloader::weapon>("weapon");
    d.handler<&FPRifleReloader::OnStart_Reload>("OnStart_Reload");
}

}  // namespace rb
