/*
 * Reports a fallback ad to the running game's network, then hands it to the presenter if there is
 * one; between games it does nothing.
 */
#include "kits/adnet/fallback_ads.h"

#include "kits/adnet/ad_network.h"
#include "kits/adnet/ad_presenter.h"

namespace rb::adnet {

FallbackAds& FallbackAds::shared() {
    static FallbackAds instance;
    return instance;
}

void FallbackAds::show_ad(AdType, std::string_view) {
    const AdNetwork* network = AdNetwork::current();
    if (!network) return;
    network->report("fallback shown");
    if (AdPresenter* presenter = network->presenter()) presenter->fallback();
}

}  // namespace rb::adnet
