// A kit source that includes its own layer's and the engine's headers: builds.
#include "engine/registry.h"
#include "kits/vehicle/vehicle.h"

int kits_probe() { return sizeof(rb::Vehicle) > 0 ? 0 : 1; }
