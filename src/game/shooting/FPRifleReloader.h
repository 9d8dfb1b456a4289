#pragma once
// The rifle's reload in timed stages after the ordinary reload start: two nudges, the switch to the second pose, a kick, its end; 1.4 s in all
// (the table reload_steps::rifle).

#include "game/shooting/StagedReloader.h"

namespace rb {

class FPRifleReloader : public StagedReloader {
public:
    FPRifleReloader() : StagedReloader(reload_steps::rifle) {}

    static void describe(Describe<FPRifleReloader>& d);
};

}  // namespace rb
