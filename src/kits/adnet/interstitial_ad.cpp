#include "kits/adnet/interstitial_ad.h"

#include "kits/adnet/ad_network.h"

namespace rb::adnet {

InterstitialAd::InterstitialAd(std::string ad_unit_id, int slot) : ad_unit_id_(std::move(ad_unit_id)), slot_(slot) {}

void InterstitialAd::load(const AdRequest&) {
    if (!AdNetwork::fills_interstitial(slot_)) return;
    loaded_ = true;
    AdNetwork::report("interstitial " + std::to_string(slot_) + " loaded");
}

void InterstitialAd::show() {
    if (!loaded_) return;
    loaded_ = false;
    AdNetwork::report("interstitial " + std::to_string(slot_) + " shown");
}

}  // namespace rb::adnet
