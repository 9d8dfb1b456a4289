#include "game/play/CollissionController.h"

#include <string>

#include "engine/game.h"
#include "engine/physics/collider.h"
#include "game/play/BusGate.h"
#include "game/play/ImageController.h"
#include "game/play/LoopMissionController.h"
#include "game/play/LoopMissions.h"
#include "game/play/ParkingBay.h"
#include "game/play/Timer.h"
#include "game/play/UIManager.h"
#include "game/state/LevelController.h"
#include "game/state/StringKeys.h"
#include "kits/vehicle/vehicle.h"

namespace rb {

Ref<CollissionController> CollissionController::instance;

namespace {

constexpr float hold_seconds = 5.0f;            // [s of game time] on a parking point, or a load on the ground
constexpr std::int32_t random_start_type = 13;  // the level type whose contact rules bind no mission counter

LoopMissionController* scene_counter(Scenes& scenes) {
    Entity* holder = scenes.find_by_tag("LoopController");
    return holder ? holder->get_component<LoopMissionController>() : nullptr;
}

}  // namespace

void CollissionController::wake() {
    instance = this;
    // The vehicle templates cannot name the HUD's controls themselves (a template refers only to
    // its own parts), so the player's vehicle takes them here.
    if (Vehicle* vehicle = entity().get_component<Vehicle>(); vehicle && !vehicle->controls) {
        if (const UIManager* ui = UIManager::instance.get()) vehicle->controls = ui->DrivingControlsCanvas;
    }
}

void CollissionController::before_first_frame() {
    level_type_ = game().prefs().get_int(StringKeys::Key_LevelType, 0);
    if (level_type_ == random_start_type) return;
    if (LoopMissionController* counter = scene_counter(game().scenes())) {
        loop_controller = counter;
        temp = counter->ReturnCurrentMi();
    }
}

void CollissionController::update() {
    bind_route();
    if (!start) return;
    countup += game().clock().dt();
    if (countup < hold_seconds) return;
    countup = 0.0f;
    start = false;
    if (isCrate) {
        // The load lay on the ground for 5 s after a lift.
        fail_level();
        return;
    }
    // A parking level's bay counts the hold as its mission; the stop of a bus level lets its
    // passengers walk.
    Entity* bay = bay_.get();
    bay_ = nullptr;
    if (ParkingBay* marked = bay ? bay->get_component<ParkingBay>() : nullptr) marked->parked();
    if (BusGate* gate = BusGate::instance.get()) gate->isbusparked = true;
}

void CollissionController::bind_route() {
    // A route switched off is gone as much as a removed one: the counter switches a finished
    // mission's route off when it shows the next one.
    const LoopMissions* route = temp.get();
    if (route && route->entity().active_in_scene()) return;
    if (isCrate || level_type_ < 1) return;
    // Found again each time; the counter bound before the first frame stays as it is.
    if (LoopMissionController* counter = scene_counter(game().scenes())) temp = counter->ReturnCurrentMi();
}

void CollissionController::collision_enter(Collider& other) {
    const std::string& tag = other.entity().tag();
    // The aircraft may touch runway colliders only.
    if (isplane && tag != "Runway") fail_level();
    if (tag == "Lifter" && isCrate && !islefted) islefted = true;
    // A lifted load set down: the hold toward failure begins (a running one goes on).
    if (tag == "Ground" && islefted && isCrate) start = true;
}

void CollissionController::trigger_enter(Collider& other) {
    Entity& volume = other.entity();
    const std::string& tag = volume.tag();
    if (tag == "Box") {
        // A box takes one load: a second entry of the same volume in this step counts nothing.
        if (!volume.active_in_scene()) return;
        volume.set_active(false);
        game().scenes().remove(volume);
        islefted = false;
        // Delivered: a running hold never completes. Contact hooks still reach a disabled component.
        set_enabled(false);
        // The delivery is the crate level's mission.
        if (LoopMissionController* counter = loop_controller.get()) counter->OnSurvivalComplete();
    } else if (tag == "FishLine") {
        complete_level();
    } else if (tag == "ParkingPoint") {
        bay_ = &volume;
        start = true;
        ImageController::isparked = true;
    } else if (tag == "RoadLoop") {
        volume.set_active(false);
        if (LoopMissions* route = temp.get()) route->currentAdd(1);
    } else if (tag == "FinalPoint" && endless()) {
        finish_lap(volume);
    } else if (tag == "FinalPoint" || tag == "FinalAir") {
        challenge_progress();
        complete_level();
        if (Timer* countdown = Timer::instance.get()) countdown->isover = true;
    } else if (tag == "Water") {
        fail_level();
    }
}

void CollissionController::trigger_stay(Collider& other) {
    if (other.entity().tag() != "ParkingPoint") return;
    if (isplane) {
        park();
        return;
    }
    bay_ = &other.entity();
    start = true;
    ImageController::isparked = true;
}

void CollissionController::trigger_exit(Collider& other) {
    if (other.entity().tag() != "ParkingPoint") return;
    bay_ = nullptr;
    countup = 0.0f;
    start = false;
    ImageController::countup = 0.0f;
    ImageController::isparked = false;
}

void CollissionController::park() {
    // The aircraft parks at once and is counted once: its removal takes it out of the world, so
    // no further report reaches it.
    if (LoopMissionController* counter = loop_controller.get()) counter->OnSurvivalComplete();
    Transform& self = transform();
    const glm::vec3 position = self.position();
    const glm::quat rotation = self.rotation();
    game().scenes().remove(entity());
    game().scenes().instantiate(destroyedcar, position, rotation);
}

bool CollissionController::endless() const {
    const LevelController* level = LevelController::instance.get();
    return level && level->IsEndless;
}

void CollissionController::finish_lap(Entity& finish) {
    // An endless run has no end but the creatures: its finish line counts a lap as a mission
    // done (the counter counts up in endless play) and sends the route round again.
    finish.set_active(false);
    if (LoopMissionController* counter = loop_controller.get()) counter->OnSurvivalComplete();
    if (LoopMissions* route = temp.get()) route->restart();
}

void CollissionController::challenge_progress() {
    Prefs& prefs = game().prefs();
    const std::int32_t overall = prefs.get_int(StringKeys::Key_Challenge_Overall, 0);
    const std::int32_t chosen = prefs.get_int(StringKeys::Key_Challenge, 0);
    // overall < 10 here when it rises, so overall + 1 cannot overflow.
    const bool raise = overall == chosen && overall < StringKeys::survivalmax;
    prefs.set_int(StringKeys::Key_Challenge_Overall, raise ? overall + 1 : overall);
}

void CollissionController::fail_level() {
    if (UIManager* ui = UIManager::instance.get()) ui->OnLevelFaild();
}

void CollissionController::complete_level() {
    if (UIManager* ui = UIManager::instance.get()) ui->OnLevelComplete();
}

void CollissionController::describe(Describe<CollissionController>& d) {
    d.field<&CollissionController::temp>("temp");
    d.field<&CollissionController::loop_controller>("loop_controller");
    d.field<&CollissionController::countup>("countup");
    d.field<&CollissionController::start>("start");
    d.field<&CollissionController::destroyedcar>("destroyedcar");
    d.field<&CollissionController::isplane>("isplane");
    d.field<&CollissionController::isCrate>("isCrate");
    d.field<&CollissionController::islefted>("islefted");
}

}  // namespace rb
