#pragma once
// The rewarded video of the save-me offer: shown when its control is pressed; a video watched to
// its end revives the player, a failed or skipped one is only logged.

#include <cstdint>

#include "engine/registry.h"
#include "kits/adnet/ad_network.h"

namespace rb {

class RewardedVideoHandler : public Component {
public:
    static Ref<RewardedVideoHandler> instance;  // published when the handler starts

    bool Alreadinit = false;  // true: the video network was initialized elsewhere

    // Initializes the video network with the rewarded game id unless Alreadinit, then publishes.
    void start() override;
    // `rewardedtype` is accepted and not used: every press offers the same reward.
    void ShowRewarded(std::int32_t rewardedtype);
    // The video network's answer for the shown placement.
    void HandleShowResult(adnet::ShowResult result);

    static void describe(Describe<RewardedVideoHandler>& d);
    static void reset_statics() { instance = nullptr; }
};

}  // namespace rb
