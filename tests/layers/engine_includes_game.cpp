// An engine source that includes a game header and uses it: must not build.
#include "game/play/Timer.h"

int engine_probe() { return rb::Timer::instance ? 0 : 1; }
