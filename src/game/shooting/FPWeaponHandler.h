#pragma once
// The player's weapon handler: automatic reloading never applies to melee weapons.

#include "kits/shooter/weapon_handler.h"

namespace rb {

class FPWeaponHandler : public WeaponHandler {
public:
    bool OnAttempt_AutoReload() override;

    static void describe(Describe<FPWeaponHandler>& d);
};

}  // namespace rb
