#include "game/menus/CarSelection.h"

#include <string>

#include "engine/game.h"
#include "game/menus/vehicle_source.h"
#include "game/state/StringKeys.h"

namespace rb {

namespace {

// A copy of `templates[index]` at the pose of `poses[index]`; false when either list lacks the
// entry (or the pose was removed), so the caller can report the whole choice in one line.
bool place(Scenes& scenes, const std::vector<TemplateRef>& templates, const std::vector<Ref<Entity>>& poses,
           std::int32_t index) {
    if (index < 0) return false;
    const auto i = static_cast<std::size_t>(index);
    if (i >= templates.size() || i >= poses.size() || !templates[i]) return false;
    const Entity* pose = poses[i].get();
    if (!pose) return false;
    scenes.instantiate(templates[i], pose->transform().position(), pose->transform().rotation());
    return true;
}

}  // namespace

void CarSelection::start() {
    Prefs& prefs = game().prefs();
    Scenes& scenes = game().scenes();
    const std::int32_t source = vehicle_source(prefs);
    std::string missing;
    switch (source) {
        case 0:
        case 3:
            load_car = source == 0 ? 0 : prefs.get_int(StringKeys::Key_Custom_Cars, 0);
            if (!place(scenes, cars, positions, load_car)) missing = "vehicle " + std::to_string(load_car);
            break;
        case 1:
            // The scene's own vehicle is used; this object has no further part to play.
            scenes.remove(entity());
            return;
        case 2:
            // The stored level number is the index as it is: level 1 uses entry 1.
            load_car = prefs.get_int(StringKeys::Key_Loop, 0);
            if (!place(scenes, cars, positions, load_car)) missing = "vehicle " + std::to_string(load_car);
            if (!place(scenes, Targets, Target_positions, load_car))
                missing += (missing.empty() ? "target " : " and target ") + std::to_string(load_car);
            break;
        default:
            game().log().warning("CarSelection does not know vehicle source " + std::to_string(source) +
                                 " (0 to 3); no vehicle is created");
            return;
    }
    if (!missing.empty())
        game().log().warning("CarSelection skips " + missing + ": cars " + std::to_string(cars.size()) +
                             ", positions " + std::to_string(positions.size()) + ", Targets " +
                             std::to_string(Targets.size()) + ", Target_positions " +
                             std::to_string(Target_positions.size()));
}

void CarSelection::describe(Describe<CarSelection>& d) {
    d.field<&CarSelection::cars>("cars");
    d.field<&CarSelection::positions>("positions");
    d.field<&CarSelection::Targets>("Targets");
    d.field<&CarSelection::Target_positions>("Target_positions");
    d.field<&CarSelection::load_car>("load_car");
}

}  // namespace rb
