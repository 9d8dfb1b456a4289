#include "kits/adnet/ad_network.h"

#include <array>

#include "engine/game.h"

namespace rb::adnet {

namespace {

// Outlives every game and static: views held by statics unlist themselves as the process ends,
// after function-local statics such as this list would already be gone.
std::vector<const BannerView*>& banner_list() {
    static auto* views = new std::vector<const BannerView*>();
    return *views;
}

}  // namespace

AdNetwork& AdNetwork::of(Game& game) { return game.kit_state<AdNetwork>(); }

AdNetwork* AdNetwork::current() {
    Game* game = Game::current();
    return game ? &of(*game) : nullptr;
}

void AdNetwork::set_fill(bool fill) {
    fill_ = fill;
    interstitial_fill_.fill(fill);
}

void AdNetwork::set_interstitial_fill(int slot, bool fill) {
    if (slot >= 1 && slot <= 4) interstitial_fill_[static_cast<std::size_t>(slot - 1)] = fill;
}

bool AdNetwork::fills_interstitial(int slot) const {
    return slot >= 1 && slot <= 4 ? interstitial_fill_[static_cast<std::size_t>(slot - 1)] : fill_;
}

void AdNetwork::report(const std::string& line) const {
    if (sink_) sink_(line);
}

const std::vector<const BannerView*>& AdNetwork::banners() { return banner_list(); }
void AdNetwork::list_banner(const BannerView* view) { banner_list().push_back(view); }
// Erasing by value keeps the remaining views in creation order.
void AdNetwork::unlist_banner(const BannerView* view) { std::erase(banner_list(), view); }

}  // namespace rb::adnet
