#pragma once
// For the random-start variant (level type 13): a random start pose for the vehicle, with the
// arrow and mission displays hidden.

#include <vector>

#include "engine/registry.h"

namespace rb {

class StartHandler : public Component {
public:
    static Ref<StartHandler> incetance;  // published just before the first frame

    float time = 5.0f;  // not read
    Ref<Entity> ARROW;
    Ref<Entity> mISSION;
    Ref<Entity> Car;
    std::vector<Ref<Entity>> carpositions;  // candidate start poses; the last is never drawn

    void wake() override;
    void start() override { incetance = this; }

    static void describe(Describe<StartHandler>& d);
    static void reset_statics() { incetance = nullptr; }
};

}  // namespace rb
