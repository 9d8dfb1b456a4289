#pragma once
// The mission counter of a play scene, on the entity tagged "LoopController". Its children are
// the missions in order, each carrying its checkpoint route; only the current mission's route is
// active. It counts the missions of the stored level down (up in endless play) and completes the
// level when none is left.

#include <cstdint>
#include <vector>

#include "engine/registry.h"

namespace rb {

class Label;
class LoopMissions;

class LoopMissionController : public Component {
public:
    static Ref<LoopMissionController> Instance;  // published before the counter's first frame

    // Missions per level number: entry n - 1 belongs to level n.
    std::vector<std::int32_t> LevelMission{10, 12, 15, 17, 19, 20, 22, 25, 28, 30};
    std::int32_t NumberOfMissions = 0;  // missions left, never below 0; in endless play, missions done
    std::int32_t current = 0;           // the child that holds the current mission
    bool LevelComplete = false;         // the level is over; never cleared within a scene
    Ref<Label> DinoText;                // shows NumberOfMissions
    Ref<Entity> redar;                  // radar, hidden when the last mission is done; may be unset
    Ref<Entity> aroows;                 // arrows, hidden likewise; may be unset
    TemplateRef cashtext;               // cash pop-up; its first child carries a Label
    Ref<Entity> panel;                  // parent of the cash pop-ups

    // Before the first frame: publishes the counter and takes the level's mission count.
    void start() override;

    // One mission done (an aircraft parked, the last passenger of a stop, a creature killed);
    // nothing once none is left.
    void OnSurvivalComplete();
    // A cash pop-up "+N" under `panel`, and the cash credited to the HUD.
    void TextDISPLAY(std::int32_t cashamount);
    // The route of the current mission; null (with one warning per index) when the child at
    // `current` is missing or carries no route.
    LoopMissions* ReturnCurrentMi();

    static void describe(Describe<LoopMissionController>& d);
    static void reset_statics() { Instance = nullptr; }

private:
    void show_count();
    void show_current_route();

    // ReturnCurrentMi runs every frame while a vehicle has no route: its warning is written once
    // per missing index, not once per frame.
    bool warned_missing_ = false;
    std::int32_t warned_index_ = 0;
};

}  // namespace rb
