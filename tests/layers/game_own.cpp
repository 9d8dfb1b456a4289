// A game source that includes the layers below it and its own: builds.
#include "engine/registry.h"
#include "game/play/Timer.h"
#include "kits/vehicle/vehicle.h"

int game_probe() { return rb::Timer::instance ? 0 : 1; }
