#pragma once
// A goal of a level's task (a bay, a stop, the box, the stand): while it is active it is what
// the target pointer points at.

#include "engine/registry.h"

namespace rb {

class GoalMarker : public Component {
public:
    // Every frame, before the pointer turns (its late update): a goal that is up is the target.
    void update() override;
    static void describe(Describe<GoalMarker>& d);
};

}  // namespace rb
