#pragma once
// Marks walkable ground: the solid colliders of its entity and of that entity's children go into
// the navigation mesh built when the scene opens (after every wake, before the first start).

#include "engine/component.h"
#include "engine/registry.h"

namespace rb {

class NavSurface : public Component {
public:
    static void describe(Describe<NavSurface>& d);
    // When the scene is read: ground the mesh build would refuse (beyond nav_max_coordinate,
    // not finite, more cells than a build takes) is a scene error rather than a warning later.
    void check(SceneCheck& report);
};

}  // namespace rb
