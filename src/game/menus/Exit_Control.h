#pragma once
// The exit panel of the menu, opened by the back key.

#include "engine/registry.h"

namespace rb {

class Exit_Control : public Component {
public:
    Ref<Entity> exit_Panel;
    // The menu's main screen; may be unset. When set, the back key opens the panel only for a
    // hold that began while this screen was shown: on the other screens the key goes back one
    // screen instead (a KeyShortcut), and must not then open the panel over the main screen.
    Ref<Entity> mainScreen;

    // Every frame while the back key is held the panel is switched on again, so closing it
    // with the key still down does not last.
    void update() override;

    void Exit();
    void rETURN();
    void RateUs();

    static void describe(Describe<Exit_Control>& d);

private:
    bool was_held_ = false;  // the back key was held in the last frame
    bool armed_ = false;     // the hold began on the main screen (or no main screen is set)
};

}  // namespace rb
