// A game source that includes the app layer's header: must not build.
#include "app/sim_runner.h"

int game_probe() { return 0; }
