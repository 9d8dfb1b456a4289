#pragma once
// The forks of a fork lift: the axis "Lift" raises them (positive) and lowers them (negative)
// between `low` and `high`, while the Vehicle on the same entity takes input. `forks` is a
// child entity (its own kinematic Body carries what it lifts); it moves straight up and down
// along its parent's up axis, before each physics step. `buttons` are the on-screen lift
// controls: shown while the fork lift is in play, hidden when it is switched off.

#include <vector>

#include "engine/registry.h"

namespace rb {

class Entity;

class ForkLift : public Component {
public:
    Ref<Entity> forks;
    float low = 0.0f;    // [m, local height of `forks`] fully down
    float high = 1.5f;   // [m, local height, >= low] fully up
    float speed = 0.6f;  // [m/s, > 0] at full axis
    std::vector<Ref<Entity>> buttons;

    // [m, local] where the forks stand now.
    float height() const;

    void on_enable() override;
    void on_disable() override;
    void physics_step() override;

    void check(SceneCheck& report) const;
    static void describe(Describe<ForkLift>& d);

private:
    void show_buttons(bool shown);
};

}  // namespace rb
