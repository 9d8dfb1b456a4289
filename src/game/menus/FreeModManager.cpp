/*
 * Keeps the free-play choices in the preferences, which carry them into the next scene. The other
 * choices must be stored before LoadFreeMod, since it requests the play scene as soon as it has
 * written its own.
 */
#include "game/menus/FreeModManager.h"

#include "engine/game.h"
#include "game/state/StringKeys.h"
#include "game/state/scene_index.h"

namespace rb {

// The argument is stored as the level type; the vehicle source is a separate choice, written by
// LoadCartype.
void FreeModManager::LoadFreeMod(std::int32_t cartype) {
    game().prefs().set_int(StringKeys::Key_LevelType, cartype);
    open_through_loading(game(), scene_index::play);
}

void FreeModManager::LoadCartype(std::int32_t car) { game().prefs().set_int(StringKeys::Key_Cars, car); }

void FreeModManager::LoadFreeUI(std::int32_t cartype) { game().prefs().set_int(StringKeys::Key_UI, cartype); }

void FreeModManager::LoadEnvoirment(std::int32_t key_envoirment) {
    game().prefs().set_int(StringKeys::Key_Envoirment, key_envoirment);
}

// Bypasses the loading scene and stores nothing.
void FreeModManager::loadlevel(std::int32_t level) { game().scenes().request_open(level); }

void FreeModManager::describe(Describe<FreeModManager>& d) {
    d.handler<&FreeModManager::LoadFreeMod>("LoadFreeMod");
    d.handler<&FreeModManager::LoadCartype>("LoadCartype");
    d.handler<&FreeModManager::LoadFreeUI>("LoadFreeUI");
    d.handler<&FreeModManager::LoadEnvoirment>("LoadEnvoirment");
    d.handler<&FreeModManager::loadlevel>("loadlevel");
}

}  // namespace rb
