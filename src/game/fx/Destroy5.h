#pragma once
// Removes its object `delay` seconds of game time after it starts.

#include "engine/registry.h"

namespace rb {

class Destroy5 : public Component {
public:
    float delay = 0.0f;  // [s]

    void start() override;
    static void describe(Describe<Destroy5>& d);
};

}  // namespace rb
