/*
 * Turns a 1-based number into the weapon in hand. Both the start and the "set_weapon" handler go
 * through set_weapon, which switches the chosen weapon's entity on and the other listed ones off.
 * The automatic reload acts only while a weapon is in hand and passes the request to the FPPlayer
 * on this same entity.
 */
#include "kits/shooter/weapon_handler.h"

#include "engine/game.h"
#include "kits/shooter/fp_player.h"
#include "kits/shooter/fp_weapon.h"

namespace rb {

void WeaponHandler::start() { set_weapon(start_weapon); }

void WeaponHandler::set_weapon(std::int32_t number) {
    if (number < 0 || static_cast<std::size_t>(number) > weapons.size()) {
        game().log().warning("WeaponHandler on " + entity().name() + ": no weapon " + std::to_string(number) + " among " +
                             std::to_string(weapons.size()));
        return;
    }
    FPWeapon* chosen = number == 0 ? nullptr : weapons[static_cast<std::size_t>(number - 1)].get();
    if (number != 0 && !chosen)
        game().log().warning("WeaponHandler on " + entity().name() + ": weapon " + std::to_string(number) + " is not set");
    // An unset entry leaves the hands empty: the number becomes 0, and the loop below puts every
    // listed weapon away.
    current_ = chosen;
    current_number_ = chosen ? number : 0;
    // The chosen weapon is skipped, so taking it again does not switch its entity off and on.
    for (const Ref<FPWeapon>& w : weapons)
        if (FPWeapon* weapon = w.get(); weapon && weapon != chosen) weapon->entity().set_active(false);
    if (chosen) chosen->entity().set_active(true);
}

FPPlayer* WeaponHandler::player() const { return entity().get_component<FPPlayer>(); }

bool WeaponHandler::OnAttempt_AutoReload() {
    if (!auto_reload || !current_) return false;
    FPPlayer* p = player();
    return p && p->try_start_reload();
}

void WeaponHandler::describe(Describe<WeaponHandler>& d) {
    d.field<&WeaponHandler::weapons>("weapons");
    d.field<&WeaponHandler::start_weapon>("start_weapon");
    d.field<&WeaponHandler::auto_reload>("auto_reload");
    d.handler<&WeaponHandler::set_weapon>("set_weapon");
    d.handler<&WeaponHandler::OnAttempt_AutoReload>("OnAttempt_AutoReload");
}

FPWeapon* WeaponHandler::current_weapon() const { return current_.get(); }

}  // namespace rb
