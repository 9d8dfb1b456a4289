// An engine source that includes the engine's own headers: builds.
#include "engine/game.h"
#include "engine/physics/physics_world.h"

int engine_probe() { return rb::Clock::fixed_step > 0.0f ? 0 : 1; }
