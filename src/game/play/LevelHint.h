#pragma once
// The line that tells the player what the level asks ("Park in the marked bay"): a level kind's
// content carries one, and every time that content becomes active its text replaces the HUD's
// instruction. Content without a hint leaves the HUD's own line as it is.

#include <string>

#include "engine/registry.h"
#include "engine/ui/label.h"

namespace rb {

class LevelHint : public Component {
public:
    std::string text;  // the instruction, as the player reads it
    Ref<Label> label;  // the HUD's instruction line

    // Every time its entity becomes active (the mission group of the stored level type).
    void on_enable() override;
    static void describe(Describe<LevelHint>& d);
};

}  // namespace rb
