#pragma once
// The contact rules of the object the player moves (the vehicle, the aircraft of an aircraft
// level, or a load to be lifted): checkpoints advance, a final point or the fish line completes
// the level, water or a bad contact of the aircraft fails it, and 5 seconds on a parking point
// park the vehicle (or, for a load set down after a lift, fail the level); a load delivered into
// its box counts one mission.

#include <cstdint>

#include "game/play/LoopMissionController.h"
#include "game/play/LoopMissions.h"
#include "game/play/before_first_frame.h"

namespace rb {

class Collider;

class CollissionController : public BeforeFirstFrame {
public:
    // The last controller that woke; its entity's body is the one the parking freeze holds still.
    static Ref<CollissionController> instance;

    Ref<LoopMissions> temp;                    // the checkpoint route followed; may be absent
    Ref<LoopMissionController> loop_controller;  // the scene's mission counter, bound before the first frame
    float countup = 0.0f;                      // [s of game time] spent in the running 5-second hold
    bool start = false;                        // the 5-second hold runs
    TemplateRef destroyedcar;                  // what replaces the aircraft when it parks
    bool isplane = false;                      // this object is the aircraft
    bool isCrate = false;                      // this object is a load to be lifted and delivered
    bool islefted = false;                     // the load has been picked up by a lifter

    // Publishes the controller, and lets a Vehicle on its entity without controls of its own drive
    // from the HUD's on-screen controls (UIManager::DrivingControlsCanvas).
    void wake() override;
    // Every frame: binds the current mission's route when it has none, and runs the hold.
    void update() override;

    // Contact hooks (after each physics step), keyed by the other collider's tag.
    void collision_enter(Collider& other) override;
    void trigger_enter(Collider& other) override;
    void trigger_stay(Collider& other) override;
    void trigger_exit(Collider& other) override;

    void AssignToTemp(LoopMissions& vtemp) { temp = &vtemp; }

    static void describe(Describe<CollissionController>& d);
    static void reset_statics() { instance = nullptr; }

protected:
    // Binds the mission counter and its current route (not in level type 13).
    void before_first_frame() override;

private:
    void park();
    void bind_route();
    void challenge_progress();
    bool endless() const;
    void finish_lap(Entity& finish);
    void fail_level();
    void complete_level();

    std::int32_t level_type_ = 0;  // the stored level type, read once before the first frame
    Ref<Entity> bay_;              // the "ParkingPoint" volume the hold runs in
};

}  // namespace rb
