#pragma once
// A wandering body: pushes itself forward at start and, after every bump against a tagged
// object, turns by a random angle about its own up axis and pushes again.
// The push is given in the body's own axes but built from its world forward direction, so it
// points straight ahead only while the body faces the world's forward axis.

#include "engine/registry.h"

namespace rb {

class Collider;

class SimpleAI : public Component {
public:
    // Before the first frame: the first push.
    void start() override;
    // On every physics collision: untagged objects are ignored.
    void collision_enter(Collider& other) override;

    static void describe(Describe<SimpleAI>&) {}

private:
    void push();
};

}  // namespace rb
