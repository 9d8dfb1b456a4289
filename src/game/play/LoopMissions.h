#pragma once
// A checkpoint route: its children are the checkpoints, shown one at a time while the target
// pointer turns toward the one to reach. The vehicle's contact rules advance it and hide the
// checkpoints passed.

#include <cstdint>
#include <vector>

#include "engine/registry.h"

namespace rb {

class LoopMissions : public Component {
public:
    std::vector<Ref<Entity>> CheckPoints;  // filled from the children at every activation
    std::int32_t current = 0;              // index into CheckPoints of the checkpoint to reach

    // Each time the route's entity becomes active: the children are appended again (the list is
    // deliberately not emptied, so a route switched off and on holds its checkpoints twice), then
    // the route restarts at checkpoint 0.
    void on_enable() override;

    // Advances by `value` checkpoints, shows the new one and points the target pointer at it.
    void currentAdd(std::int32_t value);
    // Back to checkpoint 0 for another lap: shows it and points the target pointer at it.
    void restart();
    // Publishes the current checkpoint as the pointer's shared target.
    void AssignNewTarget();
    // The checkpoint to reach; null once the route is advanced past its end (or before a start).
    Entity* Current() const;

    static void describe(Describe<LoopMissions>& d);

private:
    // Shows the current checkpoint and makes it the target; one warning when there is none.
    void show_current();
};

}  // namespace rb
