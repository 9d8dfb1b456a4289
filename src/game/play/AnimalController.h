#pragma once
// A passenger waiting at a stop: once the bus is parked it walks to the bus's door, a fixed
// distance per frame, keeping its own height, and the gate pays its cash when it boards.

#include <cstdint>

#include "engine/registry.h"

namespace rb {

class Animator;

class AnimalController : public Component {
public:
    std::int32_t cash = 0;  // paid by the gate when this passenger boards

    void start() override;
    // Every frame while the bus is parked: walks (animator trigger "walk"), steps toward the
    // door and faces it.
    void update() override;

    static void describe(Describe<AnimalController>& d);

private:
    Ref<Animator> animator_;
    int walk_ = -1;  // index of the animator's trigger "walk"; -1 without one
};

}  // namespace rb
