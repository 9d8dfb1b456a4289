/*
 * Holds one ad's load state: a filled load() sets it and a show() spends it, so a second show()
 * without a new load() does nothing.
 */
#include "kits/adnet/interstitial_ad.h"

#include "kits/adnet/ad_network.h"
#include "kits/adnet/ad_presenter.h"

namespace rb::adnet {

InterstitialAd::InterstitialAd(std::string ad_unit_id, int slot) : ad_unit_id_(std::move(ad_unit_id)), slot_(slot) {}

void InterstitialAd::load(const AdRequest&) {
    const AdNetwork* network = AdNetwork::current();
    if (!network || !network->fills_interstitial(slot_)) return;
    loaded_ = true;
    network->report("interstitial " + std::to_string(slot_) + " loaded");
}

void InterstitialAd::show() {
    const AdNetwork* network = AdNetwork::current();
    if (!loaded_ || !network) return;
    // Cleared before the presenter is called, so a load() made during that call would keep its
    // result.
    loaded_ = false;
    network->report("interstitial " + std::to_string(slot_) + " shown");
    if (AdPresenter* presenter = network->presenter()) presenter->interstitial(slot_);
}

}  // namespace rb::adnet
