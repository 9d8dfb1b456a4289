/*
 * Gives scenes the weapon field and the reload start by name; StagedReloader plays the stages.
 */
#include "game/shooting/FPRifleReloader.h"

#include "kits/shooter/fp_weapon.h"

namespace rb {

void FPRifleReloader::describe(Describe<FPRifleReloader>& d) {
    d.field<&FPRifleReloader::weapon>("weapon");
    d.handler<&FPRifleReloader::OnStart_Reload>("OnStart_Reload");
}

}  // namespace rb
