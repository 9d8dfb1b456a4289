/*
 * Plays a rewarded video on request and turns its result into a revival. ShowRewarded() hands the
 * network a callback that leads to HandleShowResult(), which on a finished video calls the
 * published UIManager.
 */
#include "game/ads/RewardedVideoHandler.h"

#include "engine/game.h"
#include "game/play/UIManager.h"
#include "kits/adnet/video_ads.h"

namespace rb {

Ref<RewardedVideoHandler> RewardedVideoHandler::instance;

void RewardedVideoHandler::start() {
    if (!Alreadinit) adnet::VideoAds::initialize(game().settings().get("rewarded_video_game_id"));
    // A handler that starts later takes the place of an earlier one.
    instance = this;
}

void RewardedVideoHandler::ShowRewarded(std::int32_t) {
    // Readiness is asked of the default placement, while the placement shown is "rewardedVideo".
    if (!adnet::VideoAds::is_ready()) return;
    adnet::ShowOptions options;
    // The callback holds a Ref instead of a bare this, because the handler may be gone by the time
    // the video ends; the result is then dropped and nobody is revived.
    options.result_callback = [self = Ref<RewardedVideoHandler>(this)](adnet::ShowResult result) {
        if (RewardedVideoHandler* handler = self.get()) handler->HandleShowResult(result);
    };
    adnet::VideoAds::show("rewardedVideo", options);
}

void RewardedVideoHandler::HandleShowResult(adnet::ShowResult result) {
    switch (result) {
        // Only a finished video reaches the reward; failed and skipped ones leave the offer as it
        // is.
        case adnet::ShowResult::failed: game().log().error("Video failed to show"); break;
        case adnet::ShowResult::skipped: game().log().warning("Video was skipped - Do NOT reward the player"); break;
        case adnet::ShowResult::finished:
            // The reward: the save-me offer closes and the player is revived.
            if (UIManager* hud = UIManager::instance.get()) {
                hud->SaveMeOver();
                hud->SaveMeHadler();
            } else {
                game().log().warning("RewardedVideoHandler: the video finished, but no UIManager is published to revive the player");
            }
            break;
    }
}

void RewardedVideoHandler::describe(Describe<RewardedVideoHandler>& d) {
    d.field<&RewardedVideoHandler::Alreadinit>("Alreadinit");
    d.handler<&RewardedVideoHandler::ShowRewarded>("ShowRewarded");
}

}  // namespace rb
