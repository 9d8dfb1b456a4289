#pragma once
// Fills a bus stop: its children are the stop's passengers, and each time the stop becomes active
// a random number of them (1 up to the manager's bound, excluded) is shown and announced.

#include "engine/registry.h"

namespace rb {

class AnimatGenrator : public Component {
public:
    void on_enable() override;
};

}  // namespace rb
