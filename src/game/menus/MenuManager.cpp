/*
 * Shows the cash total and starts the game modes by writing their settings to the preferences
 * before requesting a scene.
 */
#include "game/menus/MenuManager.h"

#include "engine/game.h"
#include "game/ads/AdsScript.h"
#include "game/menus/cash_label.h"
#include "game/state/StringKeys.h"
#include "game/state/scene_index.h"

namespace rb {

void MenuManager::start() {
    // A missing entry reads as 0 and counts as no consent. PrivacyPolicy writes the 1, so both
    // components need the same key string; a consent given after this start shows nothing until
    // the menu starts again.
    if (game().prefs().get_int(privacy, 0) == 1) AdsScript::ShowAdmob();
    if (Label* label = cash.get()) label->text = cash_label(game().prefs().get_int(StringKeys::Key_CashtOTAL, 0));
}

// Differs from LoadSurvival only in the level type, 1 here and 2 there; both switch the countdown
// on.
void MenuManager::LoadLoop(std::int32_t level) {
    game().prefs().set_int(StringKeys::Key_Time, 1);
    game().prefs().set_int(StringKeys::Key_LevelType, 1);
    game().scenes().request_open(level);
}

void MenuManager::LoadSurvival(std::int32_t level) {
    game().prefs().set_int(StringKeys::Key_Time, 1);
    game().prefs().set_int(StringKeys::Key_LevelType, 2);
    game().scenes().request_open(level);
}

// Countdown off, level type 3, and a fixed scene instead of an argument.
void MenuManager::LoadFreePlay() {
    game().prefs().set_int(StringKeys::Key_Time, 0);
    game().prefs().set_int(StringKeys::Key_LevelType, 3);
    game().scenes().request_open(scene_index::free_play);
}

void MenuManager::loadLevel(std::int32_t level) { game().scenes().request_open(level); }

void MenuManager::RateUs() { game().system().open_url(game().settings().get("store_page")); }

void MenuManager::describe(Describe<MenuManager>& d) {
    d.field<&MenuManager::cash>("cash");
    d.field<&MenuManager::privacy>("privacy");
    d.handler<&MenuManager::LoadLoop>("LoadLoop");
    d.handler<&MenuManager::LoadSurvival>("LoadSurvival");
    d.handler<&MenuManager::LoadFreePlay>("LoadFreePlay");
    d.handler<&MenuManager::loadLevel>("loadLevel");
    d.handler<&MenuManager::RateUs>("RateUs");
}

}  // namespace rb
