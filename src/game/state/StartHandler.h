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

    // Draws the pose and places `Car` on it.
    void wake() override;
    // Publishes `incetance`; places the player's vehicle on the drawn pose when a selection made
    // one (it joins the scene after this component woke, so `Car` could not name it).
    void start() override;

    static void describe(Describe<StartHandler>& d);
    static void reset_statics() { incetance = nullptr; }

private:
    Ref<Entity> pose_;  // the drawn start pose; null when the level type has none
};

}  // namespace rb
