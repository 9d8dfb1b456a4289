/*
 * Times an unbroken stay in a trigger volume: entering starts the hold, leaving cancels it, and
 * the frame update counts it down. ImageController::isparked is shared state, raised on entry and
 * lowered when the hold is broken or completed. Completion then informs the gate, the HUD, the
 * next zone and the mission count.
 */
#include "game/play/PlaneHandler.h"

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/collider.h"
#include "game/play/BusGate.h"
#include "game/play/ImageController.h"
#include "game/play/LoopMissionController.h"
#include "game/play/UIManager.h"

namespace rb {

namespace {

constexpr float hold_seconds = 5.0f;  // [s of game time] in the zone to be loaded

}  // namespace

void PlaneHandler::before_first_frame() {
    countDown = hold_seconds;
    start = false;
}

void PlaneHandler::trigger_enter(Collider& other) {
    if (other.entity().tag() != "Change") return;
    ImageController::isparked = true;
    start = true;
}

void PlaneHandler::trigger_exit(Collider& other) {
    if (other.entity().tag() != "Change") return;
    ImageController::isparked = false;
    // Time already held is not kept: leaving after 4 s puts back the full 5 s.
    countDown = hold_seconds;
    start = false;
}

void PlaneHandler::update() {
    if (!start) return;
    countDown -= game().clock().dt();
    if (countDown > 0.0f) return;
    // Loaded: the zone goes, so it works once.
    entity().set_active(false);
    start = false;
    ImageController::isparked = false;
    if (BusGate* gate = BusGate::instance.get()) gate->isbusparked = true;
    // This also sets the Timer's isover, so the level countdown stands still until OnParkingExit
    // clears it.
    if (UIManager* ui = UIManager::instance.get()) ui->OnParkingEnter();
    countDown = hold_seconds;
    if (Entity* following = next.get()) following->set_active(true);
    // A load is the cargo level's mission.
    if (LoopMissionController* counter = LoopMissionController::Instance.get()) counter->OnSurvivalComplete();
}

void PlaneHandler::describe(Describe<PlaneHandler>& d) {
    d.field<&PlaneHandler::countDown>("countDown");
    d.field<&PlaneHandler::start>("start");
    d.field<&PlaneHandler::next>("next");
}

}  // namespace rb
