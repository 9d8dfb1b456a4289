/*
 * Gives scenes the same two names as the rifle's reloader; only the stage table differs.
 */
#include "game/shooting/FPShotgunReloader.h"

#include "kits/shooter/fp_weapon.h"

namespace rb {

void FPShotgunReloader::describe(Describe<FPShotgunReloader>& d) {
    d.field<&FPShotgunReloader::weapon>("weapon");
    d.handler<&FPShotgunReloader::OnStart_Reload>("OnStart_Reload");
}

}  // namespace rb
