/*
 * Polls its passengers each frame and hands over to the next stop when none is active.
 */
#include "game/play/BusStop.h"

#include <algorithm>

#include "engine/entity.h"

namespace rb {

void BusStop::update() {
    const Entity* waiting = passengers.get();
    // Passengers never shown are inactive and do not hold the stop; nor does an unset parent.
    if (waiting && std::any_of(waiting->children().begin(), waiting->children().end(),
                               [](const auto& passenger) { return passenger->active_in_scene(); }))
        return;
    entity().set_active(false);
    if (Entity* following = next.get()) following->set_active(true);
}

void BusStop::describe(Describe<BusStop>& d) {
    d.field<&BusStop::passengers>("passengers");
    d.field<&BusStop::next>("next");
}

}  // namespace rb
