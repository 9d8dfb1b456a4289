#include "engine/nav/nav_surface.h"

namespace rb {

// No fields: where the entity stands in the hierarchy is all the mesh build needs.
void NavSurface::describe(Describe<NavSurface>&) {}

}  // namespace rb
