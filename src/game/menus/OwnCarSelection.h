#pragma once
// The play scene's own vehicle stands in only where no selection makes the player's vehicle:
// CarSelection makes one for some vehicle sources and FlyerSelection for another, and two
// vehicles answering the same controls would leave the level's rules on the one out of sight.

#include <cstdint>
#include <vector>

#include "engine/registry.h"

namespace rb {

class OwnCarSelection : public Component {
public:
    Ref<Entity> vehicle;  // the scene's own vehicle
    // The vehicle sources (Key_Cars) for which another component makes the player's vehicle.
    std::vector<std::int32_t> replaced_by;

    // Before the first frame, as CarSelection: `vehicle` is switched off when replaced.
    void start() override;

    static void describe(Describe<OwnCarSelection>& d);
};

}  // namespace rb
