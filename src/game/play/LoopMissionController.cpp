#include "game/play/LoopMissionController.h"

#include <limits>
#include <string>

#include "engine/game.h"
#include "engine/ui/label.h"
#include "game/play/LevelTask.h"
#include "game/play/LoopMissions.h"
#include "game/play/Spaner.h"
#include "game/play/UIManager.h"
#include "game/state/LevelController.h"
#include "game/state/StringKeys.h"
#include "game/state/table_entry.h"

namespace rb {

Ref<LoopMissionController> LoopMissionController::Instance;

namespace {

// False without a LevelController, as is timed_loop, so such a scene counts its missions down.
bool endless() {
    const LevelController* level = LevelController::instance.get();
    return level && level->IsEndless;
}

bool timed_loop() {
    const LevelController* level = LevelController::instance.get();
    return level && level->ISTimer;
}

}  // namespace

void LoopMissionController::start() {
    Instance = this;
    const std::int32_t level = game().prefs().get_int(StringKeys::Key_Loop, 1);
    if (const auto count = table_entry(LevelMission, static_cast<std::int64_t>(level) - 1)) {
        NumberOfMissions = *count;
    } else {
        game().log().warning("LoopMissionController has no mission count for level " + std::to_string(level) +
                             " (levels 1 to " + std::to_string(LevelMission.size()) + "); it starts from " +
                             std::to_string(NumberOfMissions));
    }
    // A level won by its task counts the goals its content holds.
    if (const auto count = LevelTask::missions_for(level)) NumberOfMissions = *count;
    if (endless()) NumberOfMissions = 0;
    show_count();
    show_current_route();
}

void LoopMissionController::OnSurvivalComplete() {
    const bool is_endless = endless();
    if (is_endless) {
        if (NumberOfMissions < std::numeric_limits<std::int32_t>::max()) ++NumberOfMissions;
        show_count();
    }
    // The timed loop ends with its countdown; endless play never ends through missions.
    if (is_endless || timed_loop()) return;

    // Once the level is over (the last mission, or a failure) later missions (creatures still
    // dying, a second stop) neither count below 0 nor complete it again.
    if (LevelComplete) return;
    if (NumberOfMissions > 0) --NumberOfMissions;
    show_count();
    if (NumberOfMissions > 0) {
        if (current < std::numeric_limits<std::int32_t>::max()) ++current;
        show_current_route();
        return;
    }
    if (Entity* radar = redar.get()) radar->set_active(false);
    if (Entity* arrows = aroows.get()) arrows->set_active(false);
    LevelComplete = true;
    if (UIManager* ui = UIManager::instance.get()) ui->OnLevelComplete();
    if (Spaner* spawner = Spaner::instance.get()) spawner->spaner = false;
}

void LoopMissionController::TextDISPLAY(std::int32_t cashamount) {
    Entity* parent = panel.get();
    Entity* popup = parent ? game().scenes().instantiate(cashtext, parent) : nullptr;
    // The label is looked for on the pop-up's first child, not on the pop-up itself.
    Entity* line = popup ? popup->child(0) : nullptr;
    Label* label = line ? line->get_component<Label>() : nullptr;
    if (label) label->text = "+" + std::to_string(cashamount);
    else if (!parent) game().log().warning("LoopMissionController has no panel for the cash pop-up");
    else if (popup) game().log().warning("the cash pop-up " + popup->name() + " has no Label on its first child");
    // Without a pop-up the cash is still credited.
    if (UIManager* ui = UIManager::instance.get()) ui->CashAdd(cashamount);
}

LoopMissions* LoopMissionController::ReturnCurrentMi() {
    const Entity* mission = current >= 0 ? entity().child(static_cast<std::size_t>(current)) : nullptr;
    LoopMissions* route = mission ? mission->get_component<LoopMissions>() : nullptr;
    // The flag is needed beside the index: warned_index_ starts at 0, which is also a real
    // mission, so the index alone would swallow a first warning about mission 0. A different
    // missing index warns again.
    if (!route && (!warned_missing_ || warned_index_ != current)) {
        warned_missing_ = true;
        warned_index_ = current;
        game().log().warning("LoopMissionController has no route at mission " + std::to_string(current) + " (" +
                             std::to_string(entity().child_count()) + " missions)");
    }
    return route;
}

void LoopMissionController::show_current_route() {
    // Only the current mission's route is in the scene: the vehicle's contact rules take the new
    // one when the old one is switched off. Without a child at `current` none is shown, and in
    // a level won by its task none at all.
    const bool routes = !LevelTask::routes_away();
    for (std::size_t i = 0; i < entity().child_count(); ++i) {
        Entity* mission = entity().child(i);
        const bool is_current = routes && current >= 0 && i == static_cast<std::size_t>(current);
        if (mission->active_self() != is_current) mission->set_active(is_current);
    }
}

void LoopMissionController::show_count() {
    if (Label* label = DinoText.get()) label->text = std::to_string(NumberOfMissions);
}

void LoopMissionController::describe(Describe<LoopMissionController>& d) {
    d.field<&LoopMissionController::LevelMission>("LevelMission");
    d.field<&LoopMissionController::NumberOfMissions>("NumberOfMissions");
    d.field<&LoopMissionController::current>("current");
    d.field<&LoopMissionController::LevelComplete>("LevelComplete");
    d.field<&LoopMissionController::DinoText>("DinoText");
    d.field<&LoopMissionController::redar>("redar");
    d.field<&LoopMissionController::aroows>("aroows");
    d.field<&LoopMissionController::cashtext>("cashtext");
    d.field<&LoopMissionController::panel>("panel");
    d.handler<&LoopMissionController::OnSurvivalComplete>("OnSurvivalComplete");
    d.handler<&LoopMissionController::TextDISPLAY>("TextDISPLAY");
}

}  // namespace rb
