#pragma once
// The exit panel of the menu, opened by the back key.

#include "engine/registry.h"

namespace rb {

class Exit_Control : public Component {
public:
    Ref<Entity> exit_Panel;

    // Every frame while the back key is held the panel is switched on again, so closing it
    // with the key still down does not last.
    void update() override;

    void Exit();
    void rETURN();
    void RateUs();

    static void describe(Describe<Exit_Control>& d);
};

}  // namespace rb
