#include "game/menus/OwnCarSelection.h"

#include <algorithm>
#include <string>

#include "engine/entity.h"
#include "engine/game.h"
#include "game/menus/vehicle_source.h"

namespace rb {

void OwnCarSelection::start() {
    // The same choice as CarSelection's, so both agree on what the player chose.
    const std::int32_t stored = vehicle_source(game().prefs());
    if (std::find(replaced_by.begin(), replaced_by.end(), stored) == replaced_by.end()) return;
    if (Entity* own = vehicle.get()) own->set_active(false);
    else game().log().warning("OwnCarSelection on " + entity().name() + " has no vehicle to switch off");
}

void OwnCarSelection::describe(Describe<OwnCarSelection>& d) {
    d.field<&OwnCarSelection::vehicle>("vehicle");
    d.field<&OwnCarSelection::replaced_by>("replaced_by");
}

}  // namespace rb
