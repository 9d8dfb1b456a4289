/*
 * Each frame reduces the vehicle's state to one number, whole km/h or -1 for blank, and touches
 * the labels only when it differs from the one on show. As shown_ starts at -1, the labels keep
 * their initial text until a first speed is shown.
 */
#include "game/play/Speedometer.h"

#include <charconv>
#include <cmath>

#include "engine/entity.h"
#include "game/play/CollissionController.h"
#include "kits/vehicle/vehicle.h"

namespace rb {

namespace {

constexpr float kmh_per_ms = 3.6f;
constexpr std::int32_t most_shown = 9999;

}  // namespace

void Speedometer::start() {
    if (Label* label = speedText.get()) label->text.reserve(8);
}

void Speedometer::update() {
    const CollissionController* player = CollissionController::instance.get();
    const Vehicle* vehicle = player ? player->entity().get_component<Vehicle>() : nullptr;
    bool covered = false;
    for (const Ref<Entity>& panel : covers)
        if (const Entity* p = panel.get(); p && p->active_in_scene()) covered = true;
    std::int32_t kmh = -1;
    if (!covered && vehicle && vehicle->enabled() && vehicle->entity().active_in_scene()) {
        const float speed = std::fabs(vehicle->forward_speed()) * kmh_per_ms;
        // A body flung beyond any driving speed (or not a number) shows the most the dial holds.
        kmh = speed < static_cast<float>(most_shown) ? static_cast<std::int32_t>(speed + 0.5f) : most_shown;
    }
    if (kmh == shown_) return;
    shown_ = kmh;
    if (Label* unit = unitText.get()) unit->text = kmh < 0 ? "" : "km/h";
    Label* label = speedText.get();
    if (!label) return;
    if (kmh < 0) {
        label->text.clear();
        return;
    }
    char digits[8];
    // kmh is 0 to 9999 here, at most 4 digits, so the buffer cannot run out.
    const auto written = std::to_chars(digits, digits + sizeof digits, kmh);
    label->text.assign(digits, written.ptr);
}

void Speedometer::describe(Describe<Speedometer>& d) {
    d.field<&Speedometer::speedText>("speedText");
    d.field<&Speedometer::unitText>("unitText");
    d.field<&Speedometer::covers>("covers");
}

}  // namespace rb
