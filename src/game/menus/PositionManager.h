#pragma once
// Moves the player to a random spawn point (its children are the spawn points); the enemy
// spawner creates enemies at the children of the point chosen here.

#include <cstdint>

#include "engine/registry.h"

namespace rb {

class PositionManager : public Component {
public:
    static Ref<PositionManager> instance;  // published when it wakes

    std::int32_t Selected = 0;  // index of the chosen spawn point; fixed for the scene
    Ref<Entity> player;         // moved to the chosen point (position only)

    void wake() override;
    // The chosen spawn point; null when the manager has no child at `Selected`.
    Entity* ReturnSelected() const;

    static void describe(Describe<PositionManager>& d);
    static void reset_statics() { instance = nullptr; }
};

}  // namespace rb
