/*
 * Reads the stored environment index as the component wakes and instantiates the template at that
 * index, or logs a warning and creates nothing.
 */
#include "game/menus/EnvoirmentManager.h"

#include <string>

#include "engine/game.h"
#include "game/state/StringKeys.h"

namespace rb {

void EnvoirmentManager::wake() {
    loader = game().prefs().get_int(StringKeys::Key_Envoirment, 0);
    // Without a stored choice the index is 0, which an empty list still rejects, so the lookup
    // below stays in range.
    if (loader < 0 || static_cast<std::size_t>(loader) >= Envoirments.size()) {
        game().log().warning("EnvoirmentManager has no environment " + std::to_string(loader) + " (" +
                             std::to_string(Envoirments.size()) + " environments); none is created");
        return;
    }
    // No pose given: the copy stands where its template places it.
    game().scenes().instantiate(Envoirments[static_cast<std::size_t>(loader)]);
}

void EnvoirmentManager::describe(Describe<EnvoirmentManager>& d) {
    d.field<&EnvoirmentManager::Envoirments>("Envoirments");
    d.field<&EnvoirmentManager::loader>("loader");
}

}  // namespace rb
