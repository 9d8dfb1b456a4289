#pragma once
// Scrolls the texture of its renderer (its own material) to and fro, 0..15 and back, and tiles it
// (waveScale, waveScale).

#include "engine/registry.h"

namespace rb {

class Renderer;

class CWaterMovement : public Component {
public:
    float speed = 0.7f;  // scroll rate factor

    void update() override;
    static void describe(Describe<CWaterMovement>& d);

private:
    float waveScale = 3.0f;  // tiling on both axes
    bool warned_ = false;
};

}  // namespace rb
