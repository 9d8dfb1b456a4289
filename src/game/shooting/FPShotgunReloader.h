#pragma once
// The shotgun's reload in timed stages after the ordinary reload start: four nudges, the switch to the second pose, a kick, its end; 1.44 s in all
// (the table reload_steps::shotgun).

#include "game/shooting/StagedReloader.h"

namespace rb {

class FPShotgunReloader : public StagedReloader {
public:
    FPShotgunReloader() : StagedReloader(reload_steps::shotgun) {}

    static void describe(Describe<FPShotgunReloader>& d);
};

}  // namespace rb
