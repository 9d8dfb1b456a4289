#include "game/play/UIManager.h"

#include <limits>
#include <string>

#include "engine/game.h"
#include "engine/physics/body.h"
#include "game/ads/AdsScript.h"
#include "game/menus/cash_label.h"
#include "game/play/CollissionController.h"
#include "game/play/LoopMissionController.h"
#include "game/play/Spaner.h"
#include "game/play/Timer.h"
#include "game/play/play_values.h"
#include "game/state/LevelController.h"
#include "game/state/StringKeys.h"

namespace rb {

Ref<UIManager> UIManager::instance;
bool UIManager::dieall = false;

namespace {

constexpr std::int32_t hit_damage = 10;
constexpr std::int32_t full_health = 100;
constexpr float save_me_seconds = 10.0f;

void show(const Ref<Entity>& panel, bool shown) {
    if (Entity* e = panel.get()) e->set_active(shown);
}

// Only the flag changes: the spawner's own timer runs on, but its update returns before it makes a
// copy.
void stop_spawning() {
    if (Spaner* spawner = Spaner::instance.get()) spawner->spaner = false;
}

void end_missions() {
    if (LoopMissionController* missions = LoopMissionController::Instance.get()) missions->LevelComplete = true;
}

}  // namespace

void UIManager::wake() {
    instance = this;
    Cash = 0;
    level = 0;
    over_ = false;
    dieall = false;
}

void UIManager::update() {
    if (!issaveme) return;
    SaveMeTime -= game().clock().dt();
    if (ProgressBar* bar = SaveMeEnergy.get()) bar->value = whole_seconds(SaveMeTime);
    if (SaveMeTime > 0.0f) return;
    // Closing comes first: it clears issaveme and refills SaveMeTime, so the failure below is
    // raised once per offer.
    SaveMeOver();
    // The offer ran out without a revive: the creatures stop dying with it.
    dieall = false;
    OnLevelFaild();
}

void UIManager::on_destroy() {
    Prefs& prefs = game().prefs();
    std::int32_t total = prefs.get_int(StringKeys::Key_CashtOTAL, 0);
    // With 500 saved and 120 earned, 620 is written. A sum outside the range is held at the int32
    // limit and still stored.
    if (!add_saturating(total, Cash))
        game().log().warning("UIManager: the stored cash total plus " + std::to_string(Cash) +
                             " leaves the int32 range; it is stored as " + std::to_string(total));
    prefs.set_int(StringKeys::Key_CashtOTAL, total);
    // The offer ends with its scene: the next scene's creatures must not start dying.
    dieall = false;
}

bool UIManager::take_outcome() {
    // A level ends once: a later completion or failure (a second final point, a crash after the
    // finish, the countdown running out after a failure) would show a second panel, ask for a
    // second ad and store progress again.
    if (over_) return false;
    over_ = true;
    // The end panel takes over the screen: an open save-me offer closes with its all-die switch,
    // and the driving controls (or the way out of a loading zone) hide under the panel.
    if (issaveme) SaveMeOver();
    dieall = false;
    show(DrivingControlsCanvas, false);
    show(ParkedControls, false);
    return true;
}

void UIManager::OnLevelComplete() {
    if (!take_outcome()) return;
    stop_spawning();
    show(levelcompleteplane, true);
    raise_progress();
    end_missions();
    AdsScript::ShowAdOnLevelCompleteOrPause();
}

// Completing level 4 with 4 as the highest unlocked writes 5. Replaying level 2 after that changes
// nothing, and level 10 has no successor to unlock.
void UIManager::raise_progress() {
    Prefs& prefs = game().prefs();
    const std::int32_t type = prefs.get_int(StringKeys::Key_LevelType, 0);
    const auto current_key = StringKeys::level_entry(StringKeys::Key_Levels, type);
    const auto max_key = StringKeys::level_entry(StringKeys::Key_Levels_Max, type);
    if (!current_key || !max_key) {
        game().log().warning("UIManager: level type " + std::to_string(type) +
                             " has no stored progress; level complete unlocks nothing");
        return;
    }
    // Both numbers default to 1, so completing the first level on a new save unlocks level 2.
    const std::int32_t cur = prefs.get_int(*current_key, 1);
    if (cur < 1 || cur > StringKeys::time) {
        game().log().warning("UIManager: stored level " + std::to_string(cur) + " of level type " + std::to_string(type) +
                             " is not a level 1 to " + std::to_string(StringKeys::time) +
                             "; level complete unlocks nothing");
        return;
    }
    const std::int32_t max = prefs.get_int(*max_key, 1);
    // cur < 10 here, so cur + 1 cannot overflow.
    if (cur == max && cur < StringKeys::time) prefs.set_int(*max_key, cur + 1);
}

void UIManager::OnLevelFaild() {
    if (!take_outcome()) return;
    stop_spawning();
    // In the timed loop the missions go on after a failure; with no LevelController the mode is
    // unknown and the flag is left alone.
    if (LevelController* mode = LevelController::instance.get(); mode && !mode->ISTimer) end_missions();
    if (level < std::numeric_limits<std::int32_t>::max()) ++level;
    show(levelfaildplane, true);
    if (level == 1) AdsScript::ShowAdOnLevelFail();
}

// Ten hits take a full bar from 100 to 0, and the tenth opens the offer.
void UIManager::PlayedValMinus() {
    ProgressBar* health = PlayerHealth.get();
    if (!health) {
        game().log().warning("UIManager has no PlayerHealth bar; the hit is not counted");
        return;
    }
    std::int32_t value = health->current();
    add_saturating(value, -hit_damage);
    health->value = value;
    if (health->current() <= 0) OnSaveMe();
}

void UIManager::OnSaveMe() {
    // After the level's end there is nothing to save: no offer, no ad, no all-die switch.
    if (over_) return;
    AdsScript::ShowAdOnLevelFail();
    issaveme = true;
    show(SaveMePanel, true);
    show(MainPanel, false);
    dieall = true;
}

// Leaves MainPanel and dieall alone, because they depend on how the offer ended: update() and
// SaveMeHadler() each clear dieall after calling this, and only the revive shows MainPanel again.
void UIManager::SaveMeOver() {
    SaveMeTime = save_me_seconds;
    show(SaveMePanel, false);
    issaveme = false;
}

void UIManager::SaveMeHadler() {
    SaveMeOver();
    ResetLife();
    show(MainPanel, true);
    dieall = false;
}

void UIManager::SaveMeButtonFree() {
    SaveMeOver();
    SaveMeHadler();
}

void UIManager::ResetLife() {
    if (ProgressBar* health = PlayerHealth.get()) health->value = full_health;
}

void UIManager::CashAdd(std::int32_t cash) {
    if (!add_saturating(Cash, cash))
        game().log().warning("UIManager: the cash earned in this scene plus " + std::to_string(cash) +
                             " leaves the int32 range; it is held at " + std::to_string(Cash));
    if (Label* label = cashText.get()) label->text = cash_label(Cash);
    if (AudioSource* sound = cashSound.get(); sound && cash > 0 && sound->enabled() && sound->entity().active_in_scene()) sound->play();
}

void UIManager::OnParkingEnter() {
    show(DrivingControlsCanvas, false);
    show(ParkedControls, true);
    // The countdown pauses without completing.
    if (Timer* countdown = Timer::instance.get()) countdown->isover = true;
    constrain_vehicle(Body::freeze_all);
}

void UIManager::OnParkingExit() {
    // Under an end panel the controls stay hidden.
    if (!over_) show(DrivingControlsCanvas, true);
    show(ParkedControls, false);
    if (Timer* countdown = Timer::instance.get()) countdown->isover = false;
    constrain_vehicle(0);
}

// Looks the vehicle up on every call instead of keeping a pointer, so a vehicle that is missing or
// has no Body ends in one warning and no change.
void UIManager::constrain_vehicle(std::int32_t mask) {
    const CollissionController* vehicle = CollissionController::instance.get();
    Body* body = vehicle ? vehicle->entity().get_component<Body>() : nullptr;
    if (!body) {
        game().log().warning(vehicle ? "UIManager: the vehicle " + vehicle->entity().name() +
                                           " has no Body; its constraints are left as they are"
                                     : std::string("UIManager: no CollissionController is published; no vehicle is held"));
        return;
    }
    body->set_constraints(mask);
}

void UIManager::describe(Describe<UIManager>& d) {
    d.field<&UIManager::levelcompleteplane>("levelcompleteplane");
    d.field<&UIManager::levelfaildplane>("levelfaildplane");
    d.field<&UIManager::cashText>("cashText");
    d.field<&UIManager::PlayerHealth>("PlayerHealth");
    d.field<&UIManager::SaveMePanel>("SaveMePanel");
    d.field<&UIManager::MainPanel>("MainPanel");
    d.field<&UIManager::SaveMeEnergy>("SaveMeEnergy");
    d.field<&UIManager::DrivingControlsCanvas>("DrivingControlsCanvas");
    d.field<&UIManager::ParkedControls>("ParkedControls");
    d.field<&UIManager::cashSound>("cashSound");
    d.field<&UIManager::Cash>("Cash");
    d.field<&UIManager::level>("level");
    d.field<&UIManager::issaveme>("issaveme");
    d.field<&UIManager::SaveMeTime>("SaveMeTime");
    d.static_field<&UIManager::dieall>("dieall");
    d.handler<&UIManager::OnLevelComplete>("OnLevelComplete");
    d.handler<&UIManager::OnLevelFaild>("OnLevelFaild");
    d.handler<&UIManager::PlayedValMinus>("PlayedValMinus");
    d.handler<&UIManager::OnSaveMe>("OnSaveMe");
    d.handler<&UIManager::SaveMeOver>("SaveMeOver");
    d.handler<&UIManager::SaveMeHadler>("SaveMeHadler");
    d.handler<&UIManager::SaveMeButtonFree>("SaveMeButtonFree");
    d.handler<&UIManager::ResetLife>("ResetLife");
    d.handler<&UIManager::CashAdd>("CashAdd");
    d.handler<&UIManager::OnParkingEnter>("OnParkingEnter");
    d.handler<&UIManager::OnParkingExit>("OnParkingExit");
}

}  // namespace rb
