/*
 * Turns a pointer's drag into a held input axis and lets it spring back afterwards. grab() sets
 * `held_`, which turn_to() requires; release() only clears it, leaving update() to bring the angle
 * back frame by frame. `holding_axis_` remembers that the input still holds a value for this
 * wheel, so that each release_axis() call answers an earlier hold.
 */
#include "engine/ui/steering_wheel.h"

#include <algorithm>
#include <cmath>

#include "engine/entity.h"
#include "engine/game.h"

namespace rb {

void SteeringWheel::grab() {
    if (!enabled() || !entity().active_in_scene()) return;
    held_ = true;
    hold_axis();
}

void SteeringWheel::turn_to(float degrees) {
    if (!held_ || !std::isfinite(degrees)) return;
    // A lock of 1 stands in for a `max_angle` that is not positive, keeping the clamp bounds in
    // order.
    const float lock = max_angle > 0.0f ? max_angle : 1.0f;
    angle_ = std::clamp(degrees, -lock, lock);
    hold_axis();
}

void SteeringWheel::release() { held_ = false; }

void SteeringWheel::hold_axis() {
    const float lock = max_angle > 0.0f ? max_angle : 1.0f;
    game().input().hold_axis(this, axis, std::clamp(angle_ / lock, -1.0f, 1.0f));
    holding_axis_ = true;
}

void SteeringWheel::update() {
    if (held_ || !holding_axis_) return;
    const float step = std::max(0.0f, return_speed) * game().clock().unscaled_dt();
    // The last step lands on exactly 0 instead of crossing the middle, which the test below relies
    // on. With a step of 54, 120 goes to 66, 12, then 0.
    angle_ = std::fabs(angle_) <= step ? 0.0f : angle_ - std::copysign(step, angle_);
    if (angle_ != 0.0f) {
        hold_axis();
        return;
    }
    game().input().release_axis(this);
    holding_axis_ = false;
}

void SteeringWheel::on_disable() {
    held_ = false;
    angle_ = 0.0f;
    if (holding_axis_) game().input().release_axis(this);
    holding_axis_ = false;
}

void SteeringWheel::on_destroy() { on_disable(); }

void SteeringWheel::check(SceneCheck& report) const {
    if (!(max_angle > 0.0f)) report.error("/max_angle", "a SteeringWheel needs a max_angle above 0");
    if (!(return_speed >= 0.0f)) report.error("/return_speed", "return_speed cannot be negative");
}

void SteeringWheel::describe(Describe<SteeringWheel>& d) {
    d.field<&SteeringWheel::axis>("axis");
    d.field<&SteeringWheel::max_angle>("max_angle");
    d.field<&SteeringWheel::return_speed>("return_speed");
}

}  // namespace rb
