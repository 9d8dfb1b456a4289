// A kit source that includes a game header: must not build.
#include "game/play/Timer.h"

int kits_probe() { return rb::Timer::instance ? 0 : 1; }
