/*
 * Toggles one entity of a list by its index; an index outside the list is logged and changes
 * nothing.
 */
#include "game/menus/DebugPanel.h"

#include <string>

#include "engine/game.h"

namespace rb {

void DebugPanel::All(std::int32_t bu) {
    if (bu < 0 || static_cast<std::size_t>(bu) >= ButtonsDebug.size()) {
        game().log().warning("DebugPanel on " + entity().name() + " has no debug button " + std::to_string(bu));
        return;
    }
    // A second call with the same index undoes the first.
    if (Entity* button = ButtonsDebug[static_cast<std::size_t>(bu)].get()) button->set_active(!button->active_self());
}

void DebugPanel::describe(Describe<DebugPanel>& d) {
    d.field<&DebugPanel::ButtonsDebug>("ButtonsDebug");
    d.handler<&DebugPanel::All>("All");
}

}  // namespace rb
