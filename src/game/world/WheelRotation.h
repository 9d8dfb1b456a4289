#pragma once
// Spins its object (a wheel) about its own forward axis at a constant rate.

#include "engine/registry.h"

namespace rb {

class WheelRotation : public Component {
public:
    float rotspeed = 100.0f;  // [degrees/s]

    void update() override;
    static void describe(Describe<WheelRotation>& d);
};

}  // namespace rb
