#pragma once
// A bomb's fuse: striking an object tagged `mytag` shows the explosion (its `child`, and the
// scene's ExplosionEffects where it strikes) and removes the bomb `time` seconds later; other
// objects do nothing.

#include <string>

#include "engine/registry.h"

namespace rb {

class Collider;

class TriggerExplosion : public Component {
public:
    std::string mytag;   // exact, case-sensitive
    Ref<Entity> child;   // the explosion, inactive until the bomb goes off
    float time = 0.1f;   // [s of game time] from going off to the bomb's removal

    // On every physics collision of the bomb.
    void collision_enter(Collider& other) override;

    static void describe(Describe<TriggerExplosion>& d);

private:
    bool shown_ = false;
};

}  // namespace rb
