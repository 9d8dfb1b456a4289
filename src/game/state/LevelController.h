#pragma once
// Switches the play scene's mode groups (its first two children) and raises the endless and
// timed-loop flags from the stored level type. Readers use the flags from their start on.

#include <cstdint>

#include "engine/registry.h"

namespace rb {

class LevelController : public Component {
public:
    static Ref<LevelController> instance;  // published when the component wakes

    std::int32_t level = 0;  // scene setting; nothing reads it
    bool IsEndless = false;  // level type 0: the mission counter counts up
    bool ISTimer = false;    // level type 1: the timed loop

    void wake() override;

    static void describe(Describe<LevelController>& d);
    static void reset_statics() { instance = nullptr; }

private:
    void switch_off_child(std::size_t index);
};

}  // namespace rb
