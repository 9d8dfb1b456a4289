/*
 * Keeps a running count of passengers due at a stop: announcements raise it, each boarding lowers
 * it by one, and a check reports a mission when it stands at exactly 0. None of these steps calls
 * another, so the check has to be called after the count has changed.
 */
#include "game/play/PassengerManager.h"

#include "engine/game.h"
#include "game/play/LoopMissionController.h"
#include "game/play/play_values.h"

namespace rb {

Ref<PassengerManager> PassengerManager::Instance;

void PassengerManager::wake() {
    Instance = this;
    maxpassengers = 4;
}

void PassengerManager::CurrentInitialized(std::int32_t currentval) {
    // Adds to what is left instead of replacing it: with 1 still to board, announcing 3 gives 4.
    if (!add_saturating(CurrentStopPassengers, currentval))
        game().log().warning("PassengerManager: the passenger count is held at " + std::to_string(CurrentStopPassengers));
}

void PassengerManager::CurrentMinus() {
    // Does not stop at 0: one boarding too many gives -1, and announcing 3 after that leaves 2.
    if (!add_saturating(CurrentStopPassengers, -1))
        game().log().warning("PassengerManager: the passenger count is held at " + std::to_string(CurrentStopPassengers));
}

void PassengerManager::PassengerCheck() {
    // Below 0 (more boarded than announced) no mission is reported.
    if (CurrentStopPassengers != 0) return;
    if (LoopMissionController* counter = LoopMissionController::Instance.get()) counter->OnSurvivalComplete();
}

void PassengerManager::describe(Describe<PassengerManager>& d) {
    d.field<&PassengerManager::CurrentStopPassengers>("CurrentStopPassengers");
    d.field<&PassengerManager::maxpassengers>("maxpassengers");
    d.handler<&PassengerManager::CurrentInitialized>("CurrentInitialized");
    d.handler<&PassengerManager::CurrentMinus>("CurrentMinus");
    d.handler<&PassengerManager::PassengerCheck>("PassengerCheck");
    d.handler<&PassengerManager::Returmaxpassengers>("Returmaxpassengers");
    d.handler<&PassengerManager::ReturnCurrentPassengers>("ReturnCurrentPassengers");
}

}  // namespace rb
