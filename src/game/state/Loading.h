#pragma once
// The loading scene: waits, then opens the scene the caller stored under Key_Loading.

#include <cstdint>

#include "engine/registry.h"

namespace rb {

class Loading : public Component {
public:
    static Ref<Loading> instance;  // published when the component wakes

    bool ispaused = true;       // false once the next scene was requested
    float loadindtime = 5.0f;   // [s of game time] left before the next scene is requested
    std::int32_t Level = 0;     // build index to open, read from Key_Loading

    // Reads the scene to open; a stored index of 2 or more is consumed (written back as 1) and
    // shortens the wait to 3 s.
    void wake() override;
    // Counts the wait down on scaled time, then requests the scene once and switches itself off.
    void update() override;

    static void describe(Describe<Loading>& d);
    static void reset_statics() { instance = nullptr; }
};

}  // namespace rb
