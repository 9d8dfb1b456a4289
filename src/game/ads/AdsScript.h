#pragma once
// Ad mediation: four banner and four interstitial slots, process-wide, rebuilt by every scene's
// AdsScript when it wakes, and the full-screen entry points that menus, level ends and the pause
// panel call: the interstitial slots in a rotating order, then the video network, then the
// fallback client. Nothing is reported to the player; an ad that cannot be shown is not shown.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/registry.h"
#include "kits/adnet/banner_view.h"
#include "kits/adnet/interstitial_ad.h"

namespace rb {

class AdsScript : public Component {
public:
    // Ad-unit ids of the slots (slot 1 has no digit); scenes give them as settings.
    std::string Bannerid, Bannerid2, Bannerid3, Bannerid4;
    std::string interstitialid, interstitialid2, interstitialid3, interstitialid4;

    // Process-wide, kept across scene loads.
    static std::string Banneridst, Bannerid2st, Bannerid3st, Bannerid4st;  // banner ids copied at wake
    static std::unique_ptr<adnet::BannerView> bannerView, bannerView2, bannerView3, bannerView4;
    static std::unique_ptr<adnet::InterstitialAd> interstitial, interstitial2, interstitial3, interstitial4;
    static float BannerTime;                 // [s of game time] to the next banner rotation
    static std::int32_t BannerNumber;        // the banner slot the next rotation shows
    static std::int32_t interstitialNumber;  // the slot a full-screen request tries first; 0 at start

    // Restarts the banner rotation, initializes the video network, sets normal time, copies the
    // banner ids, then builds and requests all eight slots.
    void wake() override;
    // Requests the banners again and shows slot 1.
    void start() override;

    // The full-screen entry points: all run the same request.
    static void ShowAdmob();
    static void ShowAdOnLevelCompleteOrPause();
    static void ShowAdOnLevelFail();
    void AdmobInter();

    static void showTopRightBanner();
    static void RemoveTopBanner();
    // Shows the first loaded interstitial in the order interstitialNumber selects, then advances
    // the rotation by one whatever happened; true when one was shown.
    static bool ShowinterstitialAds();
    static bool interstitialLoad();

    static void RequestBanner();
    static void RequestBanner2();
    static void RequestBanner3();
    static void RequestBanner4();
    static void RequestInterstitial();
    static void RequestInterstitial2();
    static void RequestInterstitial3();
    static void RequestInterstitial4();

    // Slot k (1 to 4), or null before any AdsScript woke or for another k.
    static adnet::BannerView* banner_slot(std::int32_t k);
    static adnet::InterstitialAd* interstitial_slot(std::int32_t k);
    // Whether an AdsScript has built the slots; the entry points skip (with a log line) before.
    static bool slots_built();
    // 1, 2, 3, 4, 1, ...: the step after `n` for the rotations (any value past 4 wraps to 1).
    static std::int32_t next_slot_number(std::int32_t n) { return n >= 4 ? 1 : n + 1; }

    static void describe(Describe<AdsScript>& d);
    static void reset_statics();

private:
    static void full_screen_request(const char* entry_point);
    static void request_banner(std::int32_t k);
    static void request_interstitial(std::int32_t k);
};

}  // namespace rb
