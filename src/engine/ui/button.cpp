#include "engine/ui/button.h"

#include "engine/entity.h"

namespace rb {

bool Button::click() {
    if (!interactable || !enabled() || !entity().active_in_scene()) return false;
    // Removals wait for the end of the frame, so the list stays whole while it runs; a target
    // removed in an earlier frame reads null and is skipped.
    for (const ClickBinding& binding : onClick)
        if (Component* target = binding.target.get()) binding.handler->invoke(*target, binding.arg);
    return true;
}

void Button::describe(Describe<Button>& d) {
    d.field<&Button::interactable>("interactable");
    d.field<&Button::onClick>("onClick");
    d.field<&Button::selected>("selected");
    d.field<&Button::focusable>("focusable");
}

}  // namespace rb
