#pragma once
// One interstitial of the banner/interstitial network. A shown interstitial reports not loaded
// until it is loaded again.

#include <string>

#include "kits/adnet/ad_request.h"

namespace rb::adnet {

class InterstitialAd {
public:
    explicit InterstitialAd(std::string ad_unit_id);

    // Answered at once: loaded when the network fills this slot.
    void load(const AdRequest& request);
    bool is_loaded() const { return loaded_; }
    // Shows the ad when it is loaded; it is used up by the showing.
    void show();

    const std::string& ad_unit_id() const { return ad_unit_id_; }

private:
    std::string ad_unit_id_;
    int slot_;
    bool loaded_ = false;
};

}  // namespace rb::adnet
