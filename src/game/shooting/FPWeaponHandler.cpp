/*
 * Starts an automatic reload for the weapon in hand when the setting and the weapon type allow it,
 * and names the handler's fields and calls for scenes.
 */
#include "game/shooting/FPWeaponHandler.h"

#include "kits/shooter/fp_player.h"
#include "kits/shooter/fp_weapon.h"

namespace rb {

bool FPWeaponHandler::OnAttempt_AutoReload() {
    const FPWeapon* weapon = current_weapon();
    if (!auto_reload || !weapon || weapon->weapon_type == FPWeapon::melee) return false;
    FPPlayer* p = player();
    // A missing player gives false before the call is made; otherwise the player's own answer is
    // passed on.
    return p && p->try_start_reload();
}

void FPWeaponHandler::describe(Describe<FPWeaponHandler>& d) {
    d.field<&FPWeaponHandler::weapons>("weapons");
    d.field<&FPWeaponHandler::start_weapon>("start_weapon");
    d.field<&FPWeaponHandler::auto_reload>("auto_reload");
    d.handler<&FPWeaponHandler::set_weapon>("set_weapon");
    d.handler<&FPWeaponHandler::switch_weapon>("switch_weapon");
    d.handler<&FPWeaponHandler::OnAttempt_AutoReload>("OnAttempt_AutoReload");
}

}  // namespace rb
