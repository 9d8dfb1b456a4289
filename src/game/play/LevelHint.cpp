/*
 * Copies the instruction into the linked label on activation and never restores the earlier text.
 */
#include "game/play/LevelHint.h"

namespace rb {

void LevelHint::on_enable() {
    if (Label* line = label.get()) line->text = text;
}

void LevelHint::describe(Describe<LevelHint>& d) {
    d.field<&LevelHint::text>("text");
    d.field<&LevelHint::label>("label");
}

}  // namespace rb
