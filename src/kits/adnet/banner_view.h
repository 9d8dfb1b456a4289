#pragma once
// One banner placement of the banner/interstitial network. The slot is the caller's own number
// for the placement (its mediation slot, 1 to 4): lines name it, since ad-unit ids may be empty
// or shared by several slots.

#include <string>

#include "kits/adnet/ad_request.h"

namespace rb::adnet {

enum class AdSize { standard };
enum class AdPosition { top, bottom };

class BannerView {
public:
    BannerView(std::string ad_unit_id, AdSize size, AdPosition position, int slot);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    // Answered at once: loaded when the network fills banners.
    void load(const AdRequest& request);
    // Take effect at once; reported on every call, whether or not visibility changes.
    void show();
    void hide();

    bool loaded() const { return loaded_; }
    bool visible() const { return visible_; }
    AdPosition position() const { return position_; }
    const std::string& ad_unit_id() const { return ad_unit_id_; }
    int slot() const { return slot_; }

private:
    std::string ad_unit_id_;
    AdPosition position_;
    int slot_;
    bool loaded_ = false;
    bool visible_ = false;
};

}  // namespace rb::adnet
