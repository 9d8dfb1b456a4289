/*
 * Clicks the button of the first active target when the key goes down; check() reports a name that
 * matches no key.
 */
#include "engine/ui/key_shortcut.h"

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/ui/button.h"

namespace rb {

// Later changes to key have no effect until this runs again.
void KeyShortcut::wake() { key_ = key_named(key); }

void KeyShortcut::late_update() {
    if (key_ == Key::count || !game().input().key_pressed(key_) || game().input().code_taken()) return;
    for (const Ref<Entity>& target : targets) {
        Entity* e = target.get();
        if (!e || !e->active_in_scene()) continue;
        if (Button* button = e->get_component<Button>()) button->click();
        // Stops even after a refused click or without a Button, so one press reaches one target at
        // most.
        return;
    }
}

void KeyShortcut::check(SceneCheck& report) const {
    if (key_named(key) != Key::count) return;
    std::string names;
    for (const std::string_view name : key_names) names += (names.empty() ? "" : ", ") + std::string(name);
    report.error("/key", "\"" + key + "\" names no key (expected one of: " + names + ")");
}

void KeyShortcut::describe(Describe<KeyShortcut>& d) {
    d.field<&KeyShortcut::key>("key");
    d.field<&KeyShortcut::targets>("targets");
}

}  // namespace rb
