#pragma once
// A place a player on foot is sent to (a stop of a tour, a shelter across a field): once the
// entity tagged "Player" stands within `radius` of it on the ground plane, it counts one
// mission with the scene's mission counter, goes down and brings up the next place. A scene
// without a counter completes its level there instead.

#include "engine/registry.h"

namespace rb {

class GoalZone : public Component {
public:
    float radius = 3.0f;  // [m] on the ground plane
    Ref<Entity> next;     // switched on when this place is reached; may be unset (the last)

    // Every frame while it is up: whether the player has come.
    void update() override;

    void check(SceneCheck& report) const;
    static void describe(Describe<GoalZone>& d);
};

}  // namespace rb
