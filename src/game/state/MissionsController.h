#pragma once
// Switches on the mission group of the stored level type: child k belongs to level type k + 1.

#include <cstdint>

#include "engine/registry.h"

namespace rb {

class CollissionController;

class MissionsController : public Component {
public:
    Ref<CollissionController> car;  // the player's vehicle (its contact rules)
    Ref<Entity> Timer;   // the countdown display, hidden in free play
    Ref<Entity> Text;    // a text display, hidden in free play

    // Before the first frame: level types 0 and 1 hide the whole group; every type from 1 up
    // switches its own child on.
    void start() override;
    // Moves the vehicle to the pose of `temp`.
    void MessionSettings(Entity& temp);

    std::int32_t mission_type() const { return current; }

    static void describe(Describe<MissionsController>& d);

private:
    std::int32_t current = 0;  // the level type read before the first frame
};

}  // namespace rb
