#pragma once
// The on-screen driving controls the player chose (the stored Key_UI, free play's "Buttons /
// Steering wheel" and the settings screen): the entities of `buttons` show for 0 (and any value
// the store should not hold), those of `wheel` for 1. Applied before the first frame and again
// whenever the stored choice changes (the settings screen opens over a paused level).

#include <cstdint>
#include <vector>

#include "engine/registry.h"

namespace rb {

class ControlsLayout : public Component {
public:
    std::vector<Ref<Entity>> buttons;  // steer left and right buttons
    std::vector<Ref<Entity>> wheel;    // the steering wheel

    void start() override;
    void update() override;

    static void describe(Describe<ControlsLayout>& d);

private:
    void apply(std::int32_t layout);

    std::int32_t shown_ = -1;  // the layout on show; -1 before the first
};

}  // namespace rb
