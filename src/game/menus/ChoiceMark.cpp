/*
 * Keeps a button's selected flag equal to a comparison with the store. Buttons sharing a key need
 * no link to each other: once the stored value changes, each corrects itself at its next update.
 */
#include "game/menus/ChoiceMark.h"

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/ui/button.h"
#include "game/state/StringKeys.h"

namespace rb {

void ChoiceMark::wake() {
    const auto found = StringKeys::find(key);
    stored_key_ = found ? *found : std::string_view();
    if (!found) game().log().error("ChoiceMark on " + entity().name() + ": no stored value is named \"" + key + "\"");
}

void ChoiceMark::update() {
    Button* button = entity().get_component<Button>();
    // An empty key means the lookup in wake failed; the button's flag is then left as it was.
    if (!button || stored_key_.empty()) return;
    button->selected = game().prefs().get_int(stored_key_, fallback) == value;
}

void ChoiceMark::describe(Describe<ChoiceMark>& d) {
    d.field<&ChoiceMark::key>("key");
    d.field<&ChoiceMark::value>("value");
    d.field<&ChoiceMark::fallback>("fallback");
}

}  // namespace rb
