#pragma once
// The HUD's speedometer: the speed of the vehicle the player drives (the entity of
// CollissionController::instance) in whole km/h, forward or back; blank while the player drives
// none (on foot, or a load being lifted), and while a panel that would cover it is up.

#include <cstdint>
#include <vector>

#include "engine/registry.h"
#include "engine/ui/label.h"

namespace rb {

class Speedometer : public Component {
public:
    Ref<Label> speedText;  // the number
    Ref<Label> unitText;   // "km/h", hidden with the number
    std::vector<Ref<Entity>> covers;  // panels (pause, level end) it is blank under while they show

    // Before the first frame: room for the longest number, so showing one never allocates.
    void start() override;
    // Every frame: writes the number when its whole km/h changed (no allocation once it has room).
    void update() override;

    static void describe(Describe<Speedometer>& d);

private:
    std::int32_t shown_ = -1;  // the km/h on show; -1 blank
};

}  // namespace rb
