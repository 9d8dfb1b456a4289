/*
 * Turns a press into a hold on an input axis, keyed by this component, which release, disabling or
 * destruction ends.
 */
#include "engine/ui/hold_button.h"

#include "engine/entity.h"
#include "engine/game.h"

namespace rb {

void HoldButton::press() {
    if (!enabled() || !entity().active_in_scene()) return;
    held_ = true;
    game().input().hold_axis(this, axis, value);
}

void HoldButton::release() {
    // Disabling and destroying can both lead here after a release; held_ lets the axis go once per
    // hold.
    if (!held_) return;
    held_ = false;
    game().input().release_axis(this);
}

void HoldButton::on_disable() { release(); }

void HoldButton::on_destroy() { release(); }

void HoldButton::describe(Describe<HoldButton>& d) {
    d.field<&HoldButton::axis>("axis");
    d.field<&HoldButton::value>("value");
}

}  // namespace rb
