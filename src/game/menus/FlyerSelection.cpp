/*
 * Creates the flyer at its pose if the stored vehicle source equals this component's own, then
 * switches on its controls. Any other source ends start silently, since another vehicle was
 * chosen.
 */
#include "game/menus/FlyerSelection.h"

#include <string>

#include "engine/entity.h"
#include "engine/game.h"
#include "game/menus/vehicle_source.h"

namespace rb {

void FlyerSelection::start() {
    // The same choice as CarSelection's, so both agree on what the player chose.
    const std::int32_t stored = vehicle_source(game().prefs());
    if (stored != source) return;
    const Entity* at = pose.get();
    // If both are missing, the warning names only the template.
    if (!flyer || !at) {
        game().log().warning(std::string("FlyerSelection on ") + entity().name() + " has no " +
                             (!flyer ? "flyer template" : "pose") + "; no flyer is created");
        return;
    }
    // Controls come on only after the flyer was created, so a failed creation leaves them as they
    // were.
    if (!game().scenes().instantiate(flyer, at->transform().position(), at->transform().rotation())) return;
    if (Entity* own_controls = controls.get()) own_controls->set_active(true);
}

void FlyerSelection::describe(Describe<FlyerSelection>& d) {
    d.field<&FlyerSelection::source>("source");
    d.field<&FlyerSelection::flyer>("flyer");
    d.field<&FlyerSelection::pose>("pose");
    d.field<&FlyerSelection::controls>("controls");
}

}  // namespace rb
