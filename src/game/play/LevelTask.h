#pragma once
// The task of a level kind (park in the bay, pick up the passengers, …), on the content that
// kind switches on: it names the task on the HUD's instruction line, and it makes the task the
// only way to win, so a countdown that runs out fails the level instead of completing it.
// Content without one (the timed loop, the survival challenges, free play) keeps the HUD's own
// line and the countdown's completion.

#include <string>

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

    // Every time its entity becomes active (the mission group of the stored level type).
    void on_enable() override;
    void on_disable() override;
    static void describe(Describe<LevelTask>& d);
    static void reset_statics() { current = nullptr; }
};

}  // namespace rb
