#pragma once
// Debug buttons that a button switches on and off.

#include <cstdint>
#include <vector>

#include "engine/registry.h"

namespace rb {

class DebugPanel : public Component {
public:
    std::vector<Ref<Entity>> ButtonsDebug;

    // Entry `bu` off when it is on, otherwise on.
    void All(std::int32_t bu);

    static void describe(Describe<DebugPanel>& d);
};

}  // namespace rb
