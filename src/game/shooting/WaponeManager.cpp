/*
 * Writes 3 as the starting weapon into the handler on the same entity, or logs a warning if there
 * is none.
 */
#include "game/shooting/WaponeManager.h"

#include "engine/game.h"
#include "kits/shooter/weapon_handler.h"

namespace rb {

void WaponeManager::wake() {
    if (auto* handler = entity().get_component<WeaponHandler>()) handler->start_weapon = start_weapon;
    else game().log().warning("WaponeManager on " + entity().name() + " has no weapon handler beside it");
}

}  // namespace rb
