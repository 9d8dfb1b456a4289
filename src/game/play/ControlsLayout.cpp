/*
 * Polls the stored choice every frame and switches the two entity lists only when the layout it
 * stands for differs from the one shown.
 */
#include "game/play/ControlsLayout.h"

#include "engine/entity.h"
#include "engine/game.h"
#include "game/state/StringKeys.h"

namespace rb {

void ControlsLayout::start() { apply(game().prefs().get_int(StringKeys::Key_UI, 0)); }

void ControlsLayout::update() {
    const std::int32_t stored = game().prefs().get_int(StringKeys::Key_UI, 0);
    // Both sides are reduced to 0 or 1, so a stored 7 matches a shown 0 and is not applied again
    // every frame.
    if ((stored == 1 ? 1 : 0) != shown_) apply(stored);
}

void ControlsLayout::apply(std::int32_t layout) {
    shown_ = layout == 1 ? 1 : 0;
    for (const Ref<Entity>& e : buttons)
        if (Entity* shown = e.get()) shown->set_active(shown_ == 0);
    for (const Ref<Entity>& e : wheel)
        if (Entity* shown = e.get()) shown->set_active(shown_ == 1);
}

void ControlsLayout::describe(Describe<ControlsLayout>& d) {
    d.field<&ControlsLayout::buttons>("buttons");
    d.field<&ControlsLayout::wheel>("wheel");
}

}  // namespace rb
