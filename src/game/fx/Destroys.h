#pragma once
// Removes its object `dest` seconds of game time after it starts.

#include "engine/registry.h"

namespace rb {

class Destroys : public Component {
public:
    float dest = 2.0f;  // [s]

    void start() override;
    static void describe(Describe<Destroys>& d);
};

}  // namespace rb
