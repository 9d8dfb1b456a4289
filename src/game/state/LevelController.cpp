/*
 * Sets up the play scene from the stored level type while waking, so that the flags and child
 * groups are settled before other components start. Type 0 drops child 1 and is endless, type 1
 * drops child 0 and is timed, type 2 drops child 1 with no flag, and other types change nothing.
 */
#include "game/state/LevelController.h"

#include <string>

#include "engine/game.h"
#include "game/state/StringKeys.h"

namespace rb {

Ref<LevelController> LevelController::instance;

void LevelController::wake() {
    instance = this;
    // The cases only raise flags; a flag set to true in the scene stays true.
    switch (game().prefs().get_int(StringKeys::Key_LevelType, 0)) {
        case 0:
            switch_off_child(1);
            IsEndless = true;
            break;
        case 1:
            ISTimer = true;
            switch_off_child(0);
            break;
        case 2:
            switch_off_child(1);
            break;
        default:
            break;
    }
}

void LevelController::switch_off_child(std::size_t index) {
    if (Entity* child = entity().child(index)) child->set_active(false);
    else game().log().warning("LevelController on " + entity().name() + " has no child " + std::to_string(index) + " to switch off");
}

void LevelController::describe(Describe<LevelController>& d) {
    d.field<&LevelController::level>("level");
    d.field<&LevelController::IsEndless>("IsEndless");
    d.field<&LevelController::ISTimer>("ISTimer");
}

}  // namespace rb
