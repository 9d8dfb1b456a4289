/*
 * Each physics step turns the "Lift" axis into a small change of the forks' local y, and switching
 * the component on or off shows or hides its buttons. The height is kept nowhere but in the forks'
 * transform, which physics_step reads and writes back and height() reads.
 */
#include "kits/vehicle/fork_lift.h"

#include <algorithm>

#include "engine/clock.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "kits/vehicle/vehicle.h"

namespace rb {

float ForkLift::height() const {
    const Entity* f = forks.get();
    return f ? f->transform().local_position().y : low;
}

void ForkLift::on_enable() { show_buttons(true); }

void ForkLift::on_disable() { show_buttons(false); }

void ForkLift::show_buttons(bool shown) {
    for (const Ref<Entity>& button : buttons)
        if (Entity* b = button.get()) b->set_active(shown);
}

// Before each physics step, so the forks' body stands where the step finds it.
void ForkLift::physics_step() {
    Entity* f = forks.get();
    // std::clamp below needs low <= high; the negated test also turns away a NaN limit.
    if (!f || !(high >= low)) return;
    // The forks answer the same controls as the driving: not while paused or stood down.
    const Vehicle* vehicle = entity().get_component<Vehicle>();
    // Without a Vehicle on the entity the axis alone moves the forks.
    if (vehicle && !vehicle->takes_input()) return;
    const float lift = std::clamp(game().input().axis("Lift"), -1.0f, 1.0f);
    if (lift == 0.0f) return;
    Transform& t = f->transform();
    glm::vec3 p = t.local_position();
    // At full axis and 0.6 m/s, going from 0 to 1.5 m takes 2.5 s of steps.
    const float to = std::clamp(p.y + lift * speed * Clock::fixed_step, low, high);
    if (to == p.y) return;
    p.y = to;
    t.set_local_position(p);
}

void ForkLift::check(SceneCheck& report) const {
    if (!(high >= low)) report.error("/high", "a ForkLift's high must not be below its low");
    if (!(speed > 0.0f)) report.error("/speed", "a ForkLift needs a speed above 0");
}

void ForkLift::describe(Describe<ForkLift>& d) {
    d.field<&ForkLift::forks>("forks");
    d.field<&ForkLift::low>("low");
    d.field<&ForkLift::high>("high");
    d.field<&ForkLift::speed>("speed");
    d.field<&ForkLift::buttons>("buttons");
}

}  // namespace rb
