#pragma once
// One interstitial of the banner/interstitial network. A shown interstitial reports not loaded
// until it is loaded again. The slot is the caller's own number for it (its mediation slot, 1 to
// 4), which lines name and fill follows, whatever ad-unit id it carries.

#include <string>

#include "kits/adnet/ad_request.h"

namespace rb::adnet {

class InterstitialAd {
public:
    InterstitialAd(std::string ad_unit_id, int slot);

    // Answered at once: loaded when the network fills this slot.
    void load(const AdRequest& request);
    bool is_loaded() const { return loaded_; }
    // Shows the ad when it is loaded; it is used up by the showing.
    void show();

    const std::string& ad_unit_id() const { return ad_unit_id_; }
    int slot() const { return slot_; }

private:
    std::string ad_unit_id_;
    int slot_;
    bool loaded_ = false;
};

}  // namespace rb::adnet
