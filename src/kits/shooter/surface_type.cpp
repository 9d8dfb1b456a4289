/*
 * Walks from the hit entity up to the root and stops at the nearest marker, even a disabled one;
 * the returned view borrows that marker's string.
 */
#include "kits/shooter/surface_type.h"

#include "engine/entity.h"

namespace rb {

void SurfaceType::describe(Describe<SurfaceType>& d) { d.field<&SurfaceType::surface>("surface"); }

std::string_view impact_surface(const Entity& hit) {
    for (const Entity* e = &hit; e; e = e->parent())
        if (const auto* marker = e->get_component<SurfaceType>()) return marker->enabled() ? std::string_view(marker->surface) : std::string_view();
    return {};
}

}  // namespace rb
