#pragma once
// The shotgun's reload in timed stages after the ordinary reload start: four nudges, the switch to the second pose, a kick, its end; 1.44 s in all
// (the table reload_steps::shotgun).

#include "kits/shooter/weapon_reloader.h"

namespace rb {

class FPShotgunReloader : public WeaponReloader {
public:
    // When the player's reload activity starts (or a script calls it).
    void OnStart_Reload() override;

    static void describe(Describe<FPShotgunReloader>& d);

private:
    bool first_stage_waits_ = false;  // while the first stage waits, a new start is ignored
};

}  // namespace rb
