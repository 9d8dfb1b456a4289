#pragma once
// Keeps a UI element turned toward a target.

#include "engine/registry.h"

namespace rb {

class ImageScript : public Component {
public:
    Ref<Entity> target;

    // Every frame: looks at the target, world up.
    void update() override;

    static void describe(Describe<ImageScript>& d);
};

}  // namespace rb
