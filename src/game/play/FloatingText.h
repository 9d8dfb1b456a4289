#pragma once
// A short-lived text that rises from where it appears and fades out (the "+N" of cash earned):
// its Rect moves up by `rise` over `lifetime` seconds of game time while the Labels on it and
// its children fade over the last half. What removes it is up to its scene (a Destroys).

#include <vector>

#include "engine/registry.h"

namespace rb {

class FloatingText : public Component {
public:
    float rise = 60.0f;      // [reference px] upward over its life
    float lifetime = 1.5f;   // [s, > 0]

    void start() override;
    void update() override;

    static void describe(Describe<FloatingText>& d);

private:
    float age_ = 0.0f;
    float start_y_ = 0.0f;
    std::vector<float> alphas_;  // each label's own alpha, in the order they are found
};

}  // namespace rb
