#pragma once
// Creates the player's vehicle (and, for a mission level, its target) from the stored vehicle
// source: 0 the first vehicle, 1 none (the scene's own vehicle stays; this object goes), 2 the
// current level's vehicle and target, 3 the stored custom vehicle.

#include <cstdint>
#include <vector>

#include "engine/registry.h"

namespace rb {

class CarSelection : public Component {
public:
    std::vector<TemplateRef> cars;               // the vehicles
    std::vector<Ref<Entity>> positions;          // start pose of each vehicle, indexed as cars
    std::vector<TemplateRef> Targets;            // the target of each vehicle of a mission level
    std::vector<Ref<Entity>> Target_positions;   // pose of each target, indexed as Targets
    std::int32_t load_car = 0;                   // index of the vehicle created

    void start() override;

    static void describe(Describe<CarSelection>& d);
};

}  // namespace rb
