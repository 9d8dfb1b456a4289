/*
 * Keeps the banner and interstitial slots in statics, so that static entry points can use them
 * without a component at hand. wake() fills the slots from the scene's ids and requests an ad for
 * each; start() builds the banners again and shows the first. A full-screen request goes through
 * full_screen_request(), which tries the interstitials in rotating order, then the video network,
 * then the fallback client. Before the slots exist, requests for full-screen ads end in a warning.
 */
#include "game/ads/AdsScript.h"

#include <array>

#include "engine/game.h"
#include "kits/adnet/ad_request.h"
#include "kits/adnet/fallback_ads.h"
#include "kits/adnet/video_ads.h"

namespace rb {

// The static request functions have no instance to read ids from, so they use these copies of the
// banner ids.
std::string AdsScript::Banneridst, AdsScript::Bannerid2st, AdsScript::Bannerid3st, AdsScript::Bannerid4st;
std::unique_ptr<adnet::BannerView> AdsScript::bannerView, AdsScript::bannerView2, AdsScript::bannerView3,
    AdsScript::bannerView4;
std::unique_ptr<adnet::InterstitialAd> AdsScript::interstitial, AdsScript::interstitial2, AdsScript::interstitial3,
    AdsScript::interstitial4;
float AdsScript::BannerTime = 20.0f;
std::int32_t AdsScript::BannerNumber = 1;
// At 0 ShowinterstitialAds() matches no order: it shows nothing and moves on to 1, so the first
// full-screen request goes on to the video network.
std::int32_t AdsScript::interstitialNumber = 0;

namespace {

// Static callers have no component to reach the game through; with no current game the line is
// dropped.
void warn(const std::string& line) {
    if (Game* game = Game::current()) game->log().warning(line);
}

// Gives the address of the owning pointer, not the view, so that request_banner() can replace the
// view in place. Null for k outside 1 to 4.
std::unique_ptr<adnet::BannerView>* banner_ref(std::int32_t k) {
    switch (k) {
        case 1: return &AdsScript::bannerView;
        case 2: return &AdsScript::bannerView2;
        case 3: return &AdsScript::bannerView3;
        case 4: return &AdsScript::bannerView4;
        default: return nullptr;
    }
}

const std::string* banner_id_copy(std::int32_t k) {
    switch (k) {
        case 1: return &AdsScript::Banneridst;
        case 2: return &AdsScript::Bannerid2st;
        case 3: return &AdsScript::Bannerid3st;
        case 4: return &AdsScript::Bannerid4st;
        default: return nullptr;
    }
}

}  // namespace

adnet::BannerView* AdsScript::banner_slot(std::int32_t k) {
    auto* slot = banner_ref(k);
    return slot ? slot->get() : nullptr;
}

adnet::InterstitialAd* AdsScript::interstitial_slot(std::int32_t k) {
    switch (k) {
        case 1: return interstitial.get();
        case 2: return interstitial2.get();
        case 3: return interstitial3.get();
        case 4: return interstitial4.get();
        default: return nullptr;
    }
}

// Interstitial slot 1 stands for the whole set: wake() builds the banners before it and the other
// interstitials right after it, and reset_statics() clears them together.
bool AdsScript::slots_built() { return interstitial != nullptr; }

void AdsScript::wake() {
    BannerTime = 20.0f;
    BannerNumber = 1;
    adnet::VideoAds::initialize(game().settings().get("video_game_id"));
    game().clock().set_time_scale(1.0f);
    // The copies must be made before the banner requests below, which read them and not the
    // instance fields; otherwise the views would be built with the ids left from before.
    Banneridst = Bannerid;
    Bannerid2st = Bannerid2;
    Bannerid3st = Bannerid3;
    Bannerid4st = Bannerid4;
    RequestBanner();
    RequestBanner2();
    RequestBanner3();
    RequestBanner4();
    // All four are built before any is loaded.
    interstitial = std::make_unique<adnet::InterstitialAd>(interstitialid, 1);
    interstitial2 = std::make_unique<adnet::InterstitialAd>(interstitialid2, 2);
    interstitial3 = std::make_unique<adnet::InterstitialAd>(interstitialid3, 3);
    interstitial4 = std::make_unique<adnet::InterstitialAd>(interstitialid4, 4);
    // Requests come after the building because request_interstitial() skips an empty slot.
    RequestInterstitial();
    RequestInterstitial2();
    RequestInterstitial3();
    RequestInterstitial4();
}

void AdsScript::start() {
    RequestBanner();
    RequestBanner2();
    RequestBanner3();
    RequestBanner4();
    // Must follow the requests: RequestBanner() replaces the view in slot 1, so one shown earlier
    // would be destroyed.
    showTopRightBanner();
}

// Builds a new view for every request and destroys the one the slot held, so pointers taken
// earlier from banner_slot(k) dangle afterwards. k must be 1 to 4, since the result of
// banner_ref() is dereferenced unchecked.
void AdsScript::request_banner(std::int32_t k) {
    auto& view = *banner_ref(k);
    view = std::make_unique<adnet::BannerView>(*banner_id_copy(k), adnet::AdSize::standard, adnet::AdPosition::bottom, k);
    view->load(adnet::AdRequest::Builder().build());
}

// Unlike a banner, an interstitial object is kept and loaded again, so it must already have been
// built by wake().
void AdsScript::request_interstitial(std::int32_t k) {
    adnet::InterstitialAd* slot = interstitial_slot(k);
    if (!slot) {
        warn("AdsScript: interstitial slot " + std::to_string(k) + " does not exist yet; its request is skipped");
        return;
    }
    slot->load(adnet::AdRequest::Builder().build());
}

void AdsScript::RequestBanner() { request_banner(1); }
void AdsScript::RequestBanner2() { request_banner(2); }
void AdsScript::RequestBanner3() { request_banner(3); }
void AdsScript::RequestBanner4() { request_banner(4); }
void AdsScript::RequestInterstitial() { request_interstitial(1); }
void AdsScript::RequestInterstitial2() { request_interstitial(2); }
void AdsScript::RequestInterstitial3() { request_interstitial(3); }
void AdsScript::RequestInterstitial4() { request_interstitial(4); }

bool AdsScript::ShowinterstitialAds() {
    // Row n - 1 serves interstitialNumber n: slot n first, then the others in ascending order. For
    // 3 the row is 3, 1, 2, 4.
    static constexpr std::array<std::array<std::int32_t, 4>, 4> orders{{{1, 2, 3, 4}, {2, 1, 3, 4}, {3, 1, 2, 4}, {4, 1, 2, 3}}};
    bool shown = false;
    if (interstitialNumber >= 1 && interstitialNumber <= 4) {
        for (std::int32_t k : orders[static_cast<std::size_t>(interstitialNumber - 1)]) {
            adnet::InterstitialAd* slot = interstitial_slot(k);
            if (slot && slot->is_loaded()) {
                slot->show();
                shown = true;
                break;
            }
        }
    }
    // The step counts from the number tried first, not from the slot shown: at 2, with slot 2 not
    // loaded and slot 1 shown instead, the next number is 3.
    interstitialNumber = next_slot_number(interstitialNumber);
    return shown;
}

// entry_point serves only to name the caller in the warning. The rotation advances on each request
// that gets past the slot check, even when the video network or the fallback client ends up
// serving it.
void AdsScript::full_screen_request(const char* entry_point) {
    if (!slots_built()) {
        warn(std::string("AdsScript.") + entry_point + ": no AdsScript has built the ad slots yet; nothing is shown");
        return;
    }
    if (ShowinterstitialAds()) return;
    if (adnet::VideoAds::is_ready()) {
        adnet::VideoAds::show();
        return;
    }
    adnet::FallbackAds::shared().show_ad(adnet::AdType::automatic, "");
}

void AdsScript::ShowAdmob() { full_screen_request("ShowAdmob"); }
void AdsScript::ShowAdOnLevelCompleteOrPause() { full_screen_request("ShowAdOnLevelCompleteOrPause"); }
void AdsScript::ShowAdOnLevelFail() { full_screen_request("ShowAdOnLevelFail"); }
void AdsScript::AdmobInter() { full_screen_request("AdmobInter"); }

// Acts on slot 1 alone and leaves BannerTime and BannerNumber as they are, so the rotation goes on
// unaffected.
void AdsScript::showTopRightBanner() {
    if (bannerView) bannerView->show();
    else warn("AdsScript.showTopRightBanner: banner slot 1 does not exist yet; nothing is shown");
}

void AdsScript::RemoveTopBanner() {
    if (bannerView) bannerView->hide();
    else warn("AdsScript.RemoveTopBanner: banner slot 1 does not exist yet; nothing is hidden");
}

// Reports slot 1 only, and false before it is built; the other slots are asked through
// interstitial_slot().
bool AdsScript::interstitialLoad() { return interstitial && interstitial->is_loaded(); }

void AdsScript::describe(Describe<AdsScript>& d) {
    d.field<&AdsScript::Bannerid>("Bannerid");
    d.field<&AdsScript::Bannerid2>("Bannerid2");
    d.field<&AdsScript::Bannerid3>("Bannerid3");
    d.field<&AdsScript::Bannerid4>("Bannerid4");
    d.field<&AdsScript::interstitialid>("interstitialid");
    d.field<&AdsScript::interstitialid2>("interstitialid2");
    d.field<&AdsScript::interstitialid3>("interstitialid3");
    d.field<&AdsScript::interstitialid4>("interstitialid4");
    d.static_field<&AdsScript::Banneridst>("Banneridst");
    d.static_field<&AdsScript::Bannerid2st>("Bannerid2st");
    d.static_field<&AdsScript::Bannerid3st>("Bannerid3st");
    d.static_field<&AdsScript::Bannerid4st>("Bannerid4st");
    d.static_field<&AdsScript::BannerTime>("BannerTime");
    d.static_field<&AdsScript::BannerNumber>("BannerNumber");
    d.static_field<&AdsScript::interstitialNumber>("interstitialNumber");
    d.handler<&AdsScript::AdmobInter>("AdmobInter");
}

// Destroys the ads and returns each static to its initial value, after which slots_built() is
// false until the next wake(). It also restarts the interstitial order, which wake() leaves
// running across scenes.
void AdsScript::reset_statics() {
    Banneridst.clear();
    Bannerid2st.clear();
    Bannerid3st.clear();
    Bannerid4st.clear();
    bannerView.reset();
    bannerView2.reset();
    bannerView3.reset();
    bannerView4.reset();
    interstitial.reset();
    interstitial2.reset();
    interstitial3.reset();
    interstitial4.reset();
    BannerTime = 20.0f;
    BannerNumber = 1;
    interstitialNumber = 0;
}

}  // namespace rb
