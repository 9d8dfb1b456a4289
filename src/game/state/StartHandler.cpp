#include "game/state/StartHandler.h"

#include <cstdint>
#include <string>

#include "engine/game.h"
#include "game/state/StringKeys.h"

namespace rb {

Ref<StartHandler> StartHandler::incetance;

namespace {

constexpr std::int32_t random_start_type = 13;

void place(Entity& vehicle, const Entity& pose) {
    vehicle.transform().set_position(pose.transform().position());
    vehicle.transform().set_rotation(pose.transform().rotation());
}

}  // namespace

void StartHandler::wake() {
    if (game().prefs().get_int(StringKeys::Key_LevelType, 0) != random_start_type) return;
    const std::int32_t count = Rng::size_bound(carpositions.size());
    // The draw excludes its upper end, and the upper end is count - 1: the last pose is never used.
    const std::int32_t i = game().rng().range(0, count - 1);
    if (Entity* arrow = ARROW.get()) arrow->set_active(false);
    if (Entity* mission = mISSION.get()) mission->set_active(false);
    Entity* pose = i < count ? carpositions[static_cast<std::size_t>(i)].get() : nullptr;
    Entity* car = Car.get();
    if (!pose || !car) {
        game().log().warning("StartHandler has no " + std::string(car ? "start pose " + std::to_string(i) : "Car") +
                             " to place; the vehicle stays where it is");
        return;
    }
    pose_ = pose;
    place(*car, *pose);
}

void StartHandler::start() {
    incetance = this;
    const Entity* pose = pose_.get();
    if (!pose) return;
    // The vehicle that answers the controls is the active one tagged "Player": a selection's copy
    // once the scene's own car stood down, or that car itself.
    Entity* player = game().scenes().find_by_tag("Player");
    if (player && player != Car.get()) place(*player, *pose);
}

void StartHandler::describe(Describe<StartHandler>& d) {
    d.field<&StartHandler::time>("time");
    d.field<&StartHandler::ARROW>("ARROW");
    d.field<&StartHandler::mISSION>("mISSION");
    d.field<&StartHandler::Car>("Car");
    d.field<&StartHandler::carpositions>("carpositions");
}

}  // namespace rb
