#pragma once
// Beside the player's weapon handler: sets the weapon the player starts with.

#include "engine/registry.h"

namespace rb {

class WaponeManager : public Component {
public:
    static constexpr int start_weapon = 3;  // in the handler's own numbering

    // When it first wakes, before the handler starts.
    void wake() override;
};

}  // namespace rb
