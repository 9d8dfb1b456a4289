/*
 * Takes the target scene from the preferences, counts down and requests it.
 */
#include "game/state/Loading.h"

#include "engine/game.h"
#include "game/state/StringKeys.h"

namespace rb {

Ref<Loading> Loading::instance;

void Loading::wake() {
    instance = this;
    Level = game().prefs().get_int(StringKeys::Key_Loading, 1);
    if (Level >= 2) {
        // A stored 4 opens scene 4 this time, but the next read gives 1 unless a new index is
        // stored first.
        game().prefs().set_int(StringKeys::Key_Loading, 1);
        loadindtime = 3.0f;
    }
}

void Loading::update() {
    loadindtime -= game().clock().dt();
    if (loadindtime > 0.0f) return;
    ispaused = false;
    game().scenes().request_open(Level);
    loadindtime = 5.0f;
    // Being inactive stops further updates, so the request is made once.
    entity().set_active(false);
}

void Loading::describe(Describe<Loading>& d) {
    d.field<&Loading::ispaused>("ispaused");
    d.field<&Loading::loadindtime>("loadindtime");
    d.field<&Loading::Level>("Level");
}

}  // namespace rb
