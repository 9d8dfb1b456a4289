#include "engine/ui/button.h"

#include "engine/entity.h"

namespace rb {

bool Button::click() {
    if (!interactable || !enabled() || !entity().active_in_scene()) return false;
    // A binding may remove its own button or switch it off; the presses already bound still run,
    // as each target is looked up through its ref.
    const std::size_t n = onClick.size();
    for (std::size_t i = 0; i < n && i < onClick.size(); ++i) {
        const ClickBinding binding = onClick[i];
        if (Component* target = binding.target.get()) binding.handler->invoke(*target, binding.arg);
    }
    return true;
}

void Button::describe(Describe<Button>& d) {
    d.field<&Button::interactable>("interactable");
    d.field<&Button::onClick>("onClick");
}

}  // namespace rb
