#pragma once
// The simulated ads on screen: the queue's full-screen cards for interstitials and the fallback
// ad with a close button, banner strips, and the video card whose "Watch to the end" and "Skip"
// report finished or skipped.

#include <cstdint>
#include <functional>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "app/ad_queue.h"
#include "app/desktop/pointers.h"

struct ImFont;
struct ImDrawList;

namespace rb {

class AdCards : public AdQueue {
public:
    // The choices of the top card in window pixels, for drawing and for presses.
    struct Layout {
        glm::vec4 card, close, watch, skip;
    };
    static Layout layout(int width, int height);

    // Heard just before a viewer's press closes the top card, with the result it reports.
    void on_viewer_close(std::function<void(adnet::ShowResult)> hear) { viewer_close_ = std::move(hear); }

    // Draws the banners and the top card over everything; a press that goes down and comes up on
    // one of the card's buttons (within one frame or over several) closes it.
    void draw(ImDrawList& draw, ImFont* font, int width, int height, const Pointers& pointers);

private:
    void viewer_closes(adnet::ShowResult result);

    std::function<void(adnet::ShowResult)> viewer_close_;
    bool pressing_ = false;  // a pointer went down while a card was up, and is not up yet
    std::int64_t pointer_ = 0;
    glm::vec2 down_at_{-1.0f};
};

}  // namespace rb
