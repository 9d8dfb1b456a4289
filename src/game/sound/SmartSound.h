#pragma once
// Applies the stored sound switch to the global volume in every scene that holds one.

#include "engine/registry.h"

namespace rb {

class SmartSound : public Component {
public:
    // A stored 0 mutes; anything else (a missing key included) plays.
    void wake() override;
};

}  // namespace rb
