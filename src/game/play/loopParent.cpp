/*
 * Picks one child by a number in the save, read from Key_Challenge or Key_Loop, and switches it
 * on. The other children are not touched, so they keep whatever state the scene gave them.
 */
#include "game/play/loopParent.h"

#include <string>

#include "engine/game.h"
#include "game/state/StringKeys.h"

namespace rb {

void loopParent::wake() {
    // The stored value is the child index itself: level 2 shows the third child.
    current = game().prefs().get_int(ischallenge ? StringKeys::Key_Challenge : StringKeys::Key_Loop, 0);
    // The sign is checked before the cast, which would turn -1 into a huge index.
    Entity* variant = current >= 0 ? entity().child(static_cast<std::size_t>(current)) : nullptr;
    if (!variant) {
        game().log().warning("loopParent on " + entity().name() + " has no child " + std::to_string(current) + " (" +
                             std::to_string(entity().child_count()) + " variants); none is shown");
        return;
    }
    variant->set_active(true);
}

void loopParent::describe(Describe<loopParent>& d) {
    d.field<&loopParent::ischallenge>("ischallenge");
    d.field<&loopParent::current>("current");
}

}  // namespace rb
