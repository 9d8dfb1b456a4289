/*
 * Requests the removal once, at start; a negative `delay` counts as zero.
 */
#include "game/fx/Destroy5.h"

#include <algorithm>

#include "engine/game.h"

namespace rb {

void Destroy5::start() { game().scenes().remove(entity(), std::max(delay, 0.0f)); }

void Destroy5::describe(Describe<Destroy5>& d) { d.field<&Destroy5::delay>("delay"); }

}  // namespace rb
