/*
 * Runs two independent countdowns in game time once the ad slots exist: one swaps the visible
 * banner, the other requests interstitials that are not loaded. The banner countdown and slot
 * number are statics of AdsScript, which its wake restarts, while the reload countdown belongs to
 * this component.
 */
#include "game/ads/AdsChecker.h"

#include "engine/game.h"
#include "game/ads/AdsScript.h"

namespace rb {

void AdsChecker::update() {
    if (!AdsScript::slots_built()) {
        // The flag is not cleared here, so a component logs this once, not every frame.
        if (!reported_missing_slots_) game().log().warning("AdsChecker: no AdsScript has built the ad slots; nothing to rotate or reload");
        reported_missing_slots_ = true;
        return;
    }
    rotate_banner();
    reload_interstitials();
}

void AdsChecker::rotate_banner() {
    AdsScript::BannerTime -= game().clock().dt();
    if (AdsScript::BannerTime > 0.0f) return;
    // Set afresh rather than added to, so an overshoot is dropped: 0.01 less a 0.03 s frame still
    // gives a full 20 s.
    AdsScript::BannerTime = 20.0f;
    const std::int32_t n = AdsScript::BannerNumber;
    if (n >= 1 && n <= 4) {
        // Hide the slot shown before (4 before 1), then show slot n.
        if (adnet::BannerView* before = AdsScript::banner_slot(n == 1 ? 4 : n - 1)) before->hide();
        if (adnet::BannerView* next = AdsScript::banner_slot(n)) next->show();
    }
    AdsScript::BannerNumber = AdsScript::next_slot_number(n);
}

void AdsChecker::reload_interstitials() {
    bool all_loaded = true;
    for (std::int32_t k = 1; k <= 4; ++k) {
        const adnet::InterstitialAd* slot = AdsScript::interstitial_slot(k);
        all_loaded = all_loaded && slot && slot->is_loaded();
    }
    // While all four are loaded the countdown stands still and keeps what was left of it.
    if (all_loaded) return;
    waitforrewarded -= game().clock().dt();
    if (waitforrewarded > 0.0f) return;
    waitforrewarded = 3.0f;
    if (!AdsScript::interstitialLoad()) AdsScript::RequestInterstitial();
    // Slots 2 to 4 are dereferenced without a null test: update() has checked slots_built(), and
    // wake builds all four together.
    if (!AdsScript::interstitial_slot(2)->is_loaded()) AdsScript::RequestInterstitial2();
    if (!AdsScript::interstitial_slot(3)->is_loaded()) AdsScript::RequestInterstitial3();
    if (!AdsScript::interstitial_slot(4)->is_loaded()) AdsScript::RequestInterstitial4();
}

void AdsChecker::describe(Describe<AdsChecker>& d) { d.field<&AdsChecker::waitforrewarded>("waitforrewarded"); }

}  // namespace rb
