// An engine source that includes a kit's header: must not build.
#include "kits/vehicle/vehicle.h"

int engine_probe() { return sizeof(rb::Vehicle) > 0 ? 0 : 1; }
