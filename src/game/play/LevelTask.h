#pragma once
// The task of a level kind (park in the bay, pick up the passengers, …), on the content that
// kind switches on: it names the task on the HUD's instruction line, gives the mission counter
// the number of times the task is done to win (the content holds that many goals), puts the
// checkpoint routes away (the task, not a route's finish, ends the level), and makes the task
// the only way to win, so a countdown that runs out fails the level instead of completing it
// (content still built on routes keeps them and the countdown's completion).
// Content without one (the timed loop, the survival challenges, free play) keeps the HUD's own
// line, the routes and the countdown's completion.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/registry.h"
#include "engine/ui/label.h"

namespace rb {

class LevelTask : public Component {
public:
    // The task of the content active now; null when none is.
    static Ref<LevelTask> current;

    std::string text;           // the instruction, as the player reads it
    Ref<Label> label;           // the HUD's instruction line
    bool timeout_fails = true;  // the countdown running out fails the level
    bool keep_routes = false;   // the checkpoint routes stay, their finish ending the level
    // The vehicle the task is played with (the aircraft); none: the vehicle the player chose.
    // Every other vehicle tagged "Player" stands down, so one vehicle answers the controls,
    // carries the camera and is chased.
    Ref<Entity> vehicle;
    // Missions to win level n (entry n - 1; past the end, the last entry); empty: the counter's
    // own table.
    std::vector<std::int32_t> missions;

    // Every time its entity becomes active (the mission group of the stored level type).
    void on_enable() override;
    void on_disable() override;
    // Its first frame (every start has run, so the chosen vehicle exists): the stand-down.
    void update() override;
    static void describe(Describe<LevelTask>& d);
    static void reset_statics() { current = nullptr; }
    // Whether the checkpoint routes are put away: a task is current that does not keep them.
    static bool routes_away() { return current && !current->keep_routes; }
    // The missions the current task asks of `level` (1-based); none without a task or a list.
    static std::optional<std::int32_t> missions_for(std::int32_t level);

private:
    bool stood_down_ = false;
};

}  // namespace rb
