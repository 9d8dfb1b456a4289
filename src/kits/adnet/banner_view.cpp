/*
 * Keeps a banner's loaded and visible flags and reports changes to the running game's network. The
 * two are independent: show() does not look at loaded_, and an unfilled load() leaves an earlier
 * loaded_ set.
 */
#include "kits/adnet/banner_view.h"

#include "kits/adnet/ad_network.h"

namespace rb::adnet {

BannerView::BannerView(std::string ad_unit_id, AdSize, AdPosition position, int slot)
    : ad_unit_id_(std::move(ad_unit_id)), position_(position), slot_(slot) {
    // The list holds this raw address until the destructor takes it out.
    AdNetwork::list_banner(this);
}

BannerView::~BannerView() { AdNetwork::unlist_banner(this); }

void BannerView::load(const AdRequest&) {
    const AdNetwork* network = AdNetwork::current();
    if (!network || !network->fills_banner()) return;
    loaded_ = true;
    network->report("banner " + std::to_string(slot_) + " loaded");
}

void BannerView::show() {
    // Set even between games; only the report needs a network.
    visible_ = true;
    if (const AdNetwork* network = AdNetwork::current()) network->report("banner " + std::to_string(slot_) + " shown");
}

void BannerView::hide() {
    visible_ = false;
    if (const AdNetwork* network = AdNetwork::current()) network->report("banner " + std::to_string(slot_) + " hidden");
}

}  // namespace rb::adnet
