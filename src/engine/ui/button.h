#pragma once
// A button. Its bindings were resolved when the scene was read.

#include "engine/registry.h"

namespace rb {

class Button : public Component {
public:
    bool interactable = true;
    ClickList onClick;
    bool selected = false;  // drawn as the current choice of its group; set by code (ChoiceMark)
    // Whether the menu keys' focus may rest on it. Off for a play screen's own buttons (the pause
    // button), so walking or driving with the arrows never lands on them; a key says what they do.
    bool focusable = true;

    // A press: runs the bindings in order when the button accepts presses and its entity is
    // active in the scene; otherwise nothing happens. True when the press was accepted.
    bool click();

    static void describe(Describe<Button>& d);
};

}  // namespace rb
