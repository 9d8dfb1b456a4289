/*
 * Requests the removal once, at start; a negative `dest` counts as zero.
 */
#include "game/fx/Destroys.h"

#include <algorithm>

#include "engine/game.h"

namespace rb {

void Destroys::start() { game().scenes().remove(entity(), std::max(dest, 0.0f)); }

void Destroys::describe(Describe<Destroys>& d) { d.field<&Destroys::dest>("dest"); }

}  // namespace rb
