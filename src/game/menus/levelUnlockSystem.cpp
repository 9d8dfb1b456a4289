/*
 * Drives level selection from a level type to the play scene. LevelUnlockMain opens the bought
 * types; LoadKeyLoop stores the chosen type, locks its levels again and opens those reached so
 * far. The start handlers then store the level or challenge, the countdown switch and the time
 * limit before they request the scene. The preferences carry these choices onward, while
 * keyoverall remembers the type within this screen for AnimallevelNumber.
 */
#include "game/menus/levelUnlockSystem.h"

#include <algorithm>
#include <string>

#include "engine/game.h"
#include "game/ads/AdsScript.h"
#include "game/state/StringKeys.h"
#include "game/state/scene_index.h"
#include "game/state/table_entry.h"

namespace rb {

Ref<levelUnlockSystem> levelUnlockSystem::instance;

void levelUnlockSystem::wake() {
    // Overrides a value set through the described field, so the screen wakes with no key chosen.
    LevelkEY = 0;
    // CashController uses this reference to refresh the type locks after a purchase.
    instance = this;
}

void levelUnlockSystem::start() {
    AdsScript::ShowAdmob();
    // Type 0 stands until LoadKeyLoop is called, and AnimallevelNumber would use it if called
    // earlier.
    keyoverall = 0;
    LevelUnlockMain();
}

// Only ever opens entries, so a caller that wants fewer open must lock them first. The shorter
// list sets the limit: with 5 locks, 4 buttons and a count of 6, entries 0 to 3 open and the
// warning reports 4 of 6. Empty references are skipped, and a count of zero or less does nothing.
void levelUnlockSystem::open_locks(const std::vector<Ref<Entity>>& locks, const std::vector<Ref<Button>>& buttons,
                                   std::int64_t count, const char* what) {
    const std::int64_t reachable = static_cast<std::int64_t>(std::min(locks.size(), buttons.size()));
    for (std::int64_t i = 0; i < std::min(count, reachable); ++i) {
        if (Entity* lock = locks[static_cast<std::size_t>(i)].get()) lock->set_active(false);
        if (Button* button = buttons[static_cast<std::size_t>(i)].get()) button->interactable = true;
    }
    if (count > reachable)
        game().log().warning("levelUnlockSystem has " + std::to_string(reachable) + " " + what + " to open, not " +
                             std::to_string(count) + "; the rest stay as they are");
}

// Can be repeated after each purchase, as opening an open entry changes nothing. A stored count of
// 2 opens entries 0 and 1.
void levelUnlockSystem::LevelUnlockMain() {
    open_locks(UnlockMenu, intracableMenu, game().prefs().get_int(StringKeys::Key_Level_TypeOverAll, 0),
               "level-type buttons");
}

// A Current of 4 gives a count of 3 and opens levels 2, 3 and 4. A Current of 0 or 1 opens
// nothing; the subtraction is 64-bit so that the smallest value cannot overflow.
void levelUnlockSystem::lockUnLock(std::int32_t Current) {
    // Level 1 has no lock: Current opens levels 2 ... Current, the entries 0 ... Current - 2.
    open_locks(Unlock, intracable, static_cast<std::int64_t>(Current) - 1, "level buttons");
}

// Walks the lock list, not the shorter of the two, so a lock without a matching button is still
// shown.
void levelUnlockSystem::Alllocked() {
    for (std::size_t i = 0; i < Unlock.size(); ++i) {
        if (Entity* lock = Unlock[i].get()) lock->set_active(true);
        if (i >= intracable.size()) continue;
        if (Button* button = intracable[i].get()) button->interactable = false;
    }
    if (intracable.size() < Unlock.size())
        game().log().warning("levelUnlockSystem has " + std::to_string(Unlock.size()) + " level locks but only " +
                             std::to_string(intracable.size()) + " level buttons to close");
}

void levelUnlockSystem::AllActiveFals() {
    for (const Ref<Entity>* panel : {&LevelTypePanel, &AnimalTypePanel, &LevelsPanel})
        if (Entity* p = panel->get()) p->set_active(false);
}

// AnimalTypePanel must come on last because LoadKeyLoop switches all three panels off. LoadKeyLoop
// also shows LevelsPanel, so both are on afterwards.
void levelUnlockSystem::LoadAnimalPanel(std::int32_t key) {
    LevelkEY = key;
    AllActiveFals();
    LoadKeyLoop(key);
    if (Entity* p = AnimalTypePanel.get()) p->set_active(true);
}

void levelUnlockSystem::LoadKeyLoop(std::int32_t key) {
    game().prefs().set_int(StringKeys::Key_LevelType, key);
    keyoverall = key;
    AllActiveFals();
    if (Entity* p = LevelsPanel.get()) p->set_active(true);
    // The same locks and buttons serve each level type, so those opened for the previous type have
    // to be closed before this type's progress is applied.
    Alllocked();
    const auto max_key = StringKeys::level_entry(StringKeys::Key_Levels_Max, key);
    if (!max_key) {
        game().log().warning("level type " + std::to_string(key) + " keeps no level progress; only level 1 is open");
        return;
    }
    // No stored progress reads as 0, which leaves just level 1 open.
    lockUnLock(game().prefs().get_int(*max_key, 0));
}

void levelUnlockSystem::LoadLevel(std::int32_t level) {
    game().scenes().request_open(level);
    AdsScript::ShowAdmob();
}

// Without an entry Key_Timer keeps its earlier value, and the callers still go on to open the play
// scene.
void levelUnlockSystem::store_timer(const std::vector<std::int32_t>& table, std::int64_t index,
                                    const char* table_name) {
    if (const auto seconds = table_entry(table, index)) game().prefs().set_int(StringKeys::Key_Timer, *seconds);
    else
        game().log().warning(std::string("levelUnlockSystem.") + table_name + " has no entry " + std::to_string(index) +
                             "; the level time is not stored");
}

// Relies on LoadKeyLoop having set keyoverall, which selects the per-type key for the current
// level. The level counts from 1, so level 3 takes arrLoop[2], 140 seconds.
void levelUnlockSystem::AnimallevelNumber(std::int32_t level) {
    Prefs& prefs = game().prefs();
    prefs.set_int(StringKeys::Key_Loop, level);
    prefs.set_int(StringKeys::Key_Time, 1);
    store_timer(arrLoop, static_cast<std::int64_t>(level) - 1, "arrLoop");
    if (const auto level_key = StringKeys::level_entry(StringKeys::Key_Levels, keyoverall))
        prefs.set_int(*level_key, level);
    else
        game().log().warning("level type " + std::to_string(keyoverall) + " keeps no current level; level " +
                             std::to_string(level) + " is not stored for it");
    open_through_loading(game(), scene_index::play);
}

// Endless play is level type 0 with the countdown off, so no time limit is stored.
void levelUnlockSystem::LoadKeyEndless() {
    game().prefs().set_int(StringKeys::Key_Time, 0);
    game().prefs().set_int(StringKeys::Key_LevelType, 0);
    open_through_loading(game(), scene_index::play);
}

// Stores the type without opening a scene or changing keyoverall.
void levelUnlockSystem::SetMissionType(std::int32_t levelnumber) {
    game().prefs().set_int(StringKeys::Key_LevelType, levelnumber);
}

// Does not write the level type, so the play scene gets the one stored last, for example by
// SetMissionType.
void levelUnlockSystem::SetLevelNumber(std::int32_t levelnumber) {
    game().prefs().set_int(StringKeys::Key_Loop, levelnumber);
    game().prefs().set_int(StringKeys::Key_Time, 1);
    store_timer(arrLoop, levelnumber, "arrLoop");
    open_through_loading(game(), scene_index::play);
}

// Challenges have their own key and time table, indexed from 0: number 2 takes arrSurvival[2], 400
// seconds.
void levelUnlockSystem::SetChallengeLevel(std::int32_t levelnumber) {
    game().prefs().set_int(StringKeys::Key_Challenge, levelnumber);
    game().prefs().set_int(StringKeys::Key_Time, 1);
    store_timer(arrSurvival, levelnumber, "arrSurvival");
    open_through_loading(game(), scene_index::play);
}

void levelUnlockSystem::describe(Describe<levelUnlockSystem>& d) {
    d.field<&levelUnlockSystem::Unlock>("Unlock");
    d.field<&levelUnlockSystem::intracable>("intracable");
    d.field<&levelUnlockSystem::UnlockMenu>("UnlockMenu");
    d.field<&levelUnlockSystem::intracableMenu>("intracableMenu");
    d.field<&levelUnlockSystem::Isloop>("Isloop");
    d.field<&levelUnlockSystem::IsSurvival>("IsSurvival");
    d.field<&levelUnlockSystem::arrLoop>("arrLoop");
    d.field<&levelUnlockSystem::LevelTypePanel>("LevelTypePanel");
    d.field<&levelUnlockSystem::AnimalTypePanel>("AnimalTypePanel");
    d.field<&levelUnlockSystem::LevelsPanel>("LevelsPanel");
    d.field<&levelUnlockSystem::arrSurvival>("arrSurvival");
    d.field<&levelUnlockSystem::currenttest>("currenttest");
    d.field<&levelUnlockSystem::LevelkEY>("LevelkEY");
    d.handler<&levelUnlockSystem::LevelUnlockMain>("LevelUnlockMain");
    d.handler<&levelUnlockSystem::lockUnLock>("lockUnLock");
    d.handler<&levelUnlockSystem::Alllocked>("Alllocked");
    d.handler<&levelUnlockSystem::AllActiveFals>("AllActiveFals");
    d.handler<&levelUnlockSystem::LoadAnimalPanel>("LoadAnimalPanel");
    d.handler<&levelUnlockSystem::LoadKeyLoop>("LoadKeyLoop");
    d.handler<&levelUnlockSystem::LoadLevel>("LoadLevel");
    d.handler<&levelUnlockSystem::AnimallevelNumber>("AnimallevelNumber");
    d.handler<&levelUnlockSystem::LoadKeyEndless>("LoadKeyEndless");
    d.handler<&levelUnlockSystem::SetMissionType>("SetMissionType");
    d.handler<&levelUnlockSystem::SetLevelNumber>("SetLevelNumber");
    d.handler<&levelUnlockSystem::SetChallengeLevel>("SetChallengeLevel");
}

}  // namespace rb
