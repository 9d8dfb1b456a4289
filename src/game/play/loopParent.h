#pragma once
// Switches on the part of the scene that belongs to the stored level: the child whose index is
// the stored level number (or challenge level) itself.

#include <cstdint>

#include "engine/registry.h"

namespace rb {

class loopParent : public Component {
public:
    bool ischallenge = false;  // read the challenge level instead of the level number
    std::int32_t current = 0;  // index of the child switched on

    void wake() override;

    static void describe(Describe<loopParent>& d);
};

}  // namespace rb
