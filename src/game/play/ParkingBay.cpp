/*
 * A finished hold passes the turn from this bay to the next and reports to the mission controller.
 */
#include "game/play/ParkingBay.h"

#include "engine/entity.h"
#include "game/play/LoopMissionController.h"

namespace rb {

void ParkingBay::parked() {
    if (!entity().active_in_scene()) return;
    // Switching off first makes a repeated call stop at the check above, so one hold counts once.
    entity().set_active(false);
    if (Entity* following = next.get()) following->set_active(true);
    if (LoopMissionController* counter = LoopMissionController::Instance.get()) counter->OnSurvivalComplete();
}

void ParkingBay::describe(Describe<ParkingBay>& d) { d.field<&ParkingBay::next>("next"); }

}  // namespace rb
