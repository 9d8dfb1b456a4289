#include "game/play/AnimatGenrator.h"

#include "engine/game.h"
#include "game/play/PassengerManager.h"

namespace rb {

void AnimatGenrator::on_enable() {
    PassengerManager* manager = PassengerManager::Instance.get();
    // Without a manager nobody could be counted: the stop activates nothing.
    if (!manager) return;
    const std::int32_t shown = game().rng().range(1, manager->Returmaxpassengers());
    // A stop with fewer passengers than drawn shows and counts those it has.
    for (std::int32_t i = 0; i < shown; ++i) {
        Entity* passenger = entity().child(static_cast<std::size_t>(i));
        if (!passenger) return;
        passenger->set_active(true);
        manager->CurrentInitialized(1);
    }
}

}  // namespace rb
