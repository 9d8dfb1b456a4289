/*
 * Shows the mission group that matches the stored level type when the scene starts, and can move
 * the player's vehicle to a given pose on request.
 */
#include "game/state/MissionsController.h"

#include <string>

#include "engine/game.h"
#include "game/play/CollissionController.h"
#include "game/state/StringKeys.h"

namespace rb {

void MissionsController::start() {
    Prefs& prefs = game().prefs();
    if (prefs.get_int(StringKeys::Key_LevelType, 0) <= 1) entity().set_active(false);
    // The defaults differ: with no stored key the read above gives 0 and hides the entity, while
    // this one gives 1, so mission_type() reports 1.
    current = prefs.get_int(StringKeys::Key_LevelType, 1);
    // Type 0 has no child, and subtracting 1 from it as an unsigned index would wrap round.
    if (current < 1) return;
    // Type 3 switches on child 2, for example.
    if (Entity* group = entity().child(static_cast<std::size_t>(current) - 1)) group->set_active(true);
    else game().log().warning("MissionsController on " + entity().name() + " has no mission group for level type " +
                              std::to_string(current));
    // Type 3 is free play, which has no use for the countdown.
    if (current == 3) {
        if (Entity* t = Timer.get()) t->set_active(false);
        if (Entity* t = Text.get()) t->set_active(false);
    }
}

void MissionsController::MessionSettings(Entity& temp) {
    CollissionController* vehicle = car.get();
    if (!vehicle) {
        game().log().warning("MissionsController has no car to move");
        return;
    }
    vehicle->transform().set_position(temp.transform().position());
    vehicle->transform().set_rotation(temp.transform().rotation());
}

void MissionsController::describe(Describe<MissionsController>& d) {
    d.field<&MissionsController::car>("car");
    d.field<&MissionsController::Timer>("Timer");
    d.field<&MissionsController::Text>("Text");
}

}  // namespace rb
