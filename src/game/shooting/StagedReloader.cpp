#include "game/shooting/StagedReloader.h"

#include "kits/shooter/fp_weapon.h"

namespace rb {

void StagedReloader::OnStart_Reload() {
    if (!weapon_is_own() || first_stage_waits_) return;
    start_reload();
    first_stage_waits_ = true;
    call_later(play_stages());
}

// A member, not a free function: clang 14's function sanitizer cannot instrument a free
// coroutine ("cannot represent a difference across sections").
Sequence StagedReloader::play_stages() {
    for (std::size_t i = 0; i < stages_.size(); ++i) {
        co_await wait(stages_[i].wait);
        if (i == 0) first_stage_waits_ = false;
        // The weapon field is read anew at every stage: a script may have set it meanwhile.
        FPWeapon* w = weapon.get();
        if (!reload_steps::has_needs(stages_[i].needs, w)) co_return;
        if (w) reload_steps::apply(stages_[i].move, *w);
    }
}

}  // namespace rb
