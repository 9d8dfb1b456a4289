#pragma once
// Per-frame upkeep of the ad mediation: rotates the visible banner every 20 s of game time and,
// while any interstitial slot is not loaded, requests the missing ones every 3 s of game time.

#include "engine/registry.h"

namespace rb {

class AdsChecker : public Component {
public:
    float waitforrewarded = 3.0f;  // [s of game time] to the next reload pass

    void update() override;

    static void describe(Describe<AdsChecker>& d);

private:
    void rotate_banner();
    void reload_interstitials();

    bool reported_missing_slots_ = false;
};

}  // namespace rb
