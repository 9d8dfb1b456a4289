#pragma once
// A loading zone (the hold of the cargo aircraft): a vehicle part tagged "Change" that stays in
// its trigger volume for 5 seconds is loaded, once: the zone hides, the HUD freezes the
// vehicle and the load counts one mission; the next zone (another aircraft's hold), if any, is
// shown.

#include "game/play/before_first_frame.h"

namespace rb {

class Collider;
class Entity;

class PlaneHandler : public BeforeFirstFrame {
public:
    float countDown = 5.0f;  // [s of game time] left of the loading hold
    bool start = false;      // the loading hold runs
    Ref<Entity> next;        // the zone shown once this one has loaded; none for the last

    // Every frame while the hold runs: counts down; at 0 the vehicle is loaded.
    void update() override;
    void trigger_enter(Collider& other) override;
    void trigger_exit(Collider& other) override;

    static void describe(Describe<PlaneHandler>& d);

protected:
    void before_first_frame() override;
};

}  // namespace rb
