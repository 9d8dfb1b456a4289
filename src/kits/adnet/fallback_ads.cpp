/*
 * Reports each fallback request to AdNetwork, then passes it to the presenter when there is one;
 * type and tag are ignored.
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
    AdNetwork::report("fallback shown");
    if (AdPresenter* presenter = AdNetwork::presenter()) presenter->fallback();
}

}  // namespace rb::adnet
