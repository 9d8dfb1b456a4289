#pragma once
// A placeholder for the level's animal: every time its object becomes active it places one copy
// of the current template at its own position, with the template's own rotation, and switches
// itself off.

#include "engine/registry.h"

namespace rb {

class AnimalInitializer : public Component {
public:
    // When the object becomes active (at scene start if it starts active).
    void on_enable() override;
};

}  // namespace rb
