#pragma once
// Which impact effect a hit on this object shows (dust, blood, metal sparks). A disabled marker
// shows none: a dead body switches its marker off so that shots stop splashing on it.

#include <string>
#include <string_view>

#include "engine/registry.h"

namespace rb {

class SurfaceType : public Component {
public:
    std::string surface;  // the effect's name

    static void describe(Describe<SurfaceType>& d);
};

// The effect a hit on `hit` shows: the surface of the first SurfaceType on the entity or its
// nearest ancestor that has one; empty when that marker is disabled or there is none.
std::string_view impact_surface(const Entity& hit);

}  // namespace rb
