#pragma once
// Shown ads waiting for the viewer: full-screen cards for interstitials and the fallback ad,
// and video cards whose result comes when they are closed. The first shown is on top until
// closed. The window draws the queue as cards; a replay of a window's recording keeps the same
// queue headless, so videos end at the frame the viewer ended them.

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "kits/adnet/ad_presenter.h"

namespace rb {

class AdQueue : public adnet::AdPresenter {
public:
    enum class Kind { interstitial, fallback, video };
    struct Card {
        Kind kind;
        std::string title;
        std::function<void(adnet::ShowResult)> done;
    };

    void interstitial(int slot) override;
    void fallback() override;
    void video(std::string_view placement, std::function<void(adnet::ShowResult)> done) override;

    bool showing() const override { return !cards_.empty(); }
    const Card* top() const { return cards_.empty() ? nullptr : &cards_.front(); }
    // Closes the top card: a video reports `result` (finished or skipped); the others ignore it.
    void close(adnet::ShowResult result);

private:
    std::deque<Card> cards_;
};

}  // namespace rb
