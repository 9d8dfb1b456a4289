/*
 * Keeps one weapon of a list in hand by activating its entity and deactivating those of the
 * others. Number keys, stepping and the start choice all end in set_weapon(), the one place that
 * changes the current weapon and its number. Numbers are 1-based, with 0 for empty hands.
 */
#include "kits/shooter/weapon_handler.h"

#include <iterator>

#include "engine/game.h"
#include "engine/input.h"
#include "kits/shooter/fp_player.h"
#include "kits/shooter/fp_weapon.h"

namespace rb {

void WeaponHandler::start() { set_weapon(start_weapon); }

void WeaponHandler::update() {
    const Input& input = game().input();
    static constexpr Key numbered[] = {Key::weapon1, Key::weapon2, Key::weapon3};
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(numbered)); ++i)
        if (input.key_pressed(numbered[i]) && current_number_ != i + 1) set_weapon(i + 1);
    if (input.key_pressed(Key::weapon_next)) switch_weapon(1);
    if (input.key_pressed(Key::weapon_previous)) switch_weapon(-1);
}

void WeaponHandler::switch_weapon(std::int32_t step) {
    const auto count = static_cast<std::int32_t>(weapons.size());
    // An empty list must leave here, as the wrap below divides by the count.
    if (count == 0 || step == 0) return;
    const std::int32_t direction = step > 0 ? 1 : -1;
    // 0-based place of the weapon in hand; with nothing in hand the search starts just before
    // the first weapon (or just after the last, going back).
    std::int32_t at = current_number_ > 0 ? current_number_ - 1 : (direction > 0 ? count - 1 : 0);
    for (std::int32_t tried = 0; tried < count; ++tried) {
        // Adding the count keeps the remainder from going negative: of three weapons, stepping
        // back from the first gives (0 - 1 + 3) % 3 = 2, the third. Unset places are skipped, and
        // the last try comes back to the weapon in hand, which is then left alone.
        at = (at + direction + count) % count;
        if (weapons[static_cast<std::size_t>(at)].get()) {
            if (at + 1 != current_number_) set_weapon(at + 1);
            return;
        }
    }
}

void WeaponHandler::set_weapon(std::int32_t number) {
    if (number < 0 || static_cast<std::size_t>(number) > weapons.size()) {
        game().log().warning("WeaponHandler on " + entity().name() + ": no weapon " + std::to_string(number) + " among " +
                             std::to_string(weapons.size()));
        return;
    }
    FPWeapon* chosen = number == 0 ? nullptr : weapons[static_cast<std::size_t>(number - 1)].get();
    if (number != 0 && !chosen)
        game().log().warning("WeaponHandler on " + entity().name() + ": weapon " + std::to_string(number) + " is not set");
    // An unset place, unlike a number outside the list, empties the hands: the number becomes 0
    // and the other weapons are still put away.
    current_ = chosen;
    current_number_ = chosen ? number : 0;
    // The others go off before the chosen one goes on, so its entity ends up active even if
    // another listed weapon shares it.
    for (const Ref<FPWeapon>& w : weapons)
        if (FPWeapon* weapon = w.get(); weapon && weapon != chosen) weapon->entity().set_active(false);
    if (chosen) chosen->entity().set_active(true);
}

FPPlayer* WeaponHandler::player() const { return entity().get_component<FPPlayer>(); }

// False without a weapon in hand or an FPPlayer on this same entity; otherwise the player's own
// reload conditions decide.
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
    d.handler<&WeaponHandler::switch_weapon>("switch_weapon");
    d.handler<&WeaponHandler::OnAttempt_AutoReload>("OnAttempt_AutoReload");
}

FPWeapon* WeaponHandler::current_weapon() const { return current_.get(); }

}  // namespace rb
