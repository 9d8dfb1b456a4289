#pragma once
// The shotgun's reload in timed stages after the ordinary reload start: four nudges, the switch to the second pose, a kick, its end; 1.44 s in all.

#include "kits/shooter/delayed_call.h"
#include "kits/shooter/weapon_reloader.h"

namespace rb {

class FPShotgunReloader : public WeaponReloader {
public:
    // When the player's reload activity starts (or a script calls it).
    void OnStart_Reload() override;

    static void describe(Describe<FPShotgunReloader>& d);

private:
    void step1();
    void step2();
    void step3();
    void step4();
    void step5();
    void step6();
    void step7();

    DelayedCallHandle m_Timer;  // bound to the first step only: while it waits, a new start is ignored
};

}  // namespace rb
