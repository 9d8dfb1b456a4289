#pragma once
// Creates the free-play flyer when the stored vehicle source asks for it. It sits beside
// CarSelection, which creates nothing for this source, and reads the source the same way.

#include <cstdint>

#include "engine/registry.h"

namespace rb {

class FlyerSelection : public Component {
public:
    std::int32_t source = 4;  // the vehicle source (Key_Cars) that means the flyer
    TemplateRef flyer;        // what is created
    Ref<Entity> pose;         // where it starts: position and rotation
    Ref<Entity> controls;     // optional: the flyer's own on-screen controls, switched on with it

    // Before the first frame, as CarSelection: the flyer, or nothing.
    void start() override;

    static void describe(Describe<FlyerSelection>& d);
};

}  // namespace rb
