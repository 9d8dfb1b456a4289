#pragma once
// The goal of a load to be lifted (on the load, beside its contact rules): the load itself
// until a lifter has picked it up, then the box it is to be set in. The pointer points at the
// goal.

#include "engine/registry.h"

namespace rb {

class Entity;

class LoadGoal : public Component {
public:
    Ref<Entity> box;  // where the load goes

    // Every frame, before the pointer turns (its late update).
    void update() override;
    static void describe(Describe<LoadGoal>& d);
};

}  // namespace rb
