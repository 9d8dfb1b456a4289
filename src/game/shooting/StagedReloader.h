#pragma once
// A weapon's reload in timed stages after the ordinary reload start: the stages of one table of
// reload_steps.h, played as delayed calls, so the chain goes on while the weapon is put away and
// its stages' needs decide where it ends. The rifle's and the shotgun's reloaders are this with
// their tables.

#include <span>

#include "game/shooting/reload_steps.h"
#include "kits/shooter/weapon_reloader.h"

namespace rb {

class StagedReloader : public WeaponReloader {
public:
    // When the player's reload activity starts (or a script calls it): the ordinary reload
    // start, then the stages. While the first stage waits, a new start is ignored; a start once
    // it has run plays a second chain beside the first.
    void OnStart_Reload() override;

protected:
    explicit StagedReloader(std::span<const reload_steps::Stage> stages) : stages_(stages) {}

private:
    Sequence play_stages();

    std::span<const reload_steps::Stage> stages_;
    bool first_stage_waits_ = false;
};

}  // namespace rb
