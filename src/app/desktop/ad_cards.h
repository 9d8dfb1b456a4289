#pragma once
// The simulated ads on screen: full-screen cards for interstitials and the fallback ad with a
// close button, banner strips, and the video card whose "Watch to the end" and "Skip" report
// finished or skipped. Cards queue: the first shown is on top until closed.

#include <deque>
#include <functional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "app/desktop/pointers.h"
#include "kits/adnet/ad_presenter.h"

struct ImFont;
struct ImDrawList;

namespace rb {

class AdCards : public adnet::AdPresenter {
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

    bool showing() const { return !cards_.empty(); }
    const Card* top() const { return cards_.empty() ? nullptr : &cards_.front(); }
    // Closes the top card: a video reports `result` (finished or skipped); the others ignore it.
    void close(adnet::ShowResult result);

    // The choices of the top card in window pixels, for drawing and for presses.
    struct Layout {
        glm::vec4 card, close, watch, skip;
    };
    static Layout layout(int width, int height);

    // Draws the banners and the top card over everything; a primary press released on one of
    // the card's buttons closes it.
    void draw(ImDrawList& draw, ImFont* font, int width, int height, const Pointers& pointers);

private:
    std::deque<Card> cards_;
    bool was_down_ = false;
    glm::vec2 down_at_{-1.0f};
};

}  // namespace rb
