#pragma once
// Spins its object about the world up axis through its own position.

#include "engine/registry.h"

namespace rb {

class RotateThisObject : public Component {
public:
    float speed = 0.0f;  // [degrees/s]; negative turns the other way

    void update() override;
    static void describe(Describe<RotateThisObject>& d);
};

}  // namespace rb
