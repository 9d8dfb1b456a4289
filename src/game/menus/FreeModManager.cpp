#include "game/menus/FreeModManager.h"

#include "engine/game.h"
#include "game/state/StringKeys.h"

namespace rb {

namespace {
constexpr int loading_scene = 0;
constexpr std::int32_t next_scene_play = 2;
}  // namespace

void FreeModManager::LoadFreeMod(std::int32_t cartype) {
    game().prefs().set_int(StringKeys::Key_LevelType, cartype);
    game().prefs().set_int(StringKeys::Key_Loading, next_scene_play);
    game().scenes().request_open(loading_scene);
}

void FreeModManager::LoadCartype(std::int32_t car) { game().prefs().set_int(StringKeys::Key_Cars, car); }

void FreeModManager::LoadFreeUI(std::int32_t cartype) { game().prefs().set_int(StringKeys::Key_UI, cartype); }

void FreeModManager::LoadEnvoirment(std::int32_t key_envoirment) {
    game().prefs().set_int(StringKeys::Key_Envoirment, key_envoirment);
}

void FreeModManager::loadlevel(std::int32_t level) { game().scenes().request_open(level); }

void FreeModManager::describe(Describe<FreeModManager>& d) {
    d.handler<&FreeModManager::LoadFreeMod>("LoadFreeMod");
    d.handler<&FreeModManager::LoadCartype>("LoadCartype");
    d.handler<&FreeModManager::LoadFreeUI>("LoadFreeUI");
    d.handler<&FreeModManager::LoadEnvoirment>("LoadEnvoirment");
    d.handler<&FreeModManager::loadlevel>("loadlevel");
}

}  // namespace rb
