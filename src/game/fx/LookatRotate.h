#pragma once
// Circles its target at 20 degrees a second (the negative sense) while facing it.

#include "engine/registry.h"

namespace rb {

class LookatRotate : public Component {
public:
    Ref<Entity> target;  // the object to face and circle

    void update() override;
    static void describe(Describe<LookatRotate>& d);

private:
    static constexpr float circle_rate = -20.0f;  // [degrees/s]
    bool warned_ = false;
};

}  // namespace rb
