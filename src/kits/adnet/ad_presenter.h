#pragma once
// What a front end with a screen does with shown ads. Without a presenter (headless runs) a
// shown ad is only reported and a video's result comes at once from the network's setting;
// with one, the cards are drawn and a video's result comes when the viewer chooses.

#include <functional>
#include <string_view>

#include "kits/adnet/ad_network.h"

namespace rb::adnet {

class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    // A full-screen card with a close button: interstitial slot `slot` (0: an unknown id).
    virtual void interstitial(int slot) = 0;
    virtual void fallback() = 0;
    // A video card; `done` (may be empty) is called once, with finished or skipped.
    virtual void video(std::string_view placement, std::function<void(ShowResult)> done) = 0;
    // A full-screen card covers the game. The game's time stands still meanwhile, as a phone's
    // game does under a full-screen ad: the front end runs no game frames.
    virtual bool showing() const = 0;
};

// Whether the presenter in use covers the game with a card now.
inline bool game_covered() {
    const AdPresenter* presenter = AdNetwork::presenter();
    return presenter && presenter->showing();
}

}  // namespace rb::adnet
