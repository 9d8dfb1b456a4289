#pragma once
// An on-screen steering wheel: a pointer that takes it turns it by dragging around its centre,
// and it holds its input axis at angle / max_angle (clockwise, to the right, positive) over what
// the keyboard or pad gives. Let go, it springs back to the middle at `return_speed`, and gives
// the axis back once there. Switching it off lets go and centres it at once.

#include <string>

#include "engine/registry.h"

namespace rb {

class SteeringWheel : public Component {
public:
    std::string axis = "Horizontal";
    float max_angle = 120.0f;     // [degrees, > 0] the turn at full lock
    float return_speed = 540.0f;  // [degrees/s of real time, >= 0] the spring back when let go

    // A pointer takes the wheel, only while it is enabled and active in the scene.
    void grab();
    // The pointer turned it to `degrees` from the middle (held within max_angle); only while held.
    void turn_to(float degrees);
    // The pointer lets go.
    void release();
    bool held() const { return held_; }
    float angle() const { return angle_; }  // [degrees] clockwise from the middle

    // Every frame: springs back while let go.
    void update() override;
    void on_disable() override;
    void on_destroy() override;

    void check(SceneCheck& report) const;
    static void describe(Describe<SteeringWheel>& d);

private:
    void hold_axis();

    bool held_ = false;
    bool holding_axis_ = false;
    float angle_ = 0.0f;
};

}  // namespace rb
