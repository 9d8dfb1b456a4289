#pragma once
// An on-screen button that holds an input axis at `value` while a pointer holds it; on release
// the axis returns to what the keyboard or pad gives. Switching it off releases it.

#include <string>

#include "engine/registry.h"

namespace rb {

class HoldButton : public Component {
public:
    std::string axis;
    float value = 0.0f;

    // A pointer goes down on the button: taken only while it is enabled and active in the scene.
    void press();
    // The pointer comes up.
    void release();
    bool held() const { return held_; }

    void on_disable() override;
    void on_destroy() override;

    static void describe(Describe<HoldButton>& d);

private:
    bool held_ = false;
};

}  // namespace rb
