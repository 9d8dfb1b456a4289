/*
 * Appends shown ads to the back of a queue as titled cards and closes them from the front, passing
 * the result to a video's callback.
 */
#include "app/ad_queue.h"

namespace rb {

void AdQueue::interstitial(int slot) { cards_.push_back({Kind::interstitial, "Interstitial ad " + std::to_string(slot), {}}); }

void AdQueue::fallback() { cards_.push_back({Kind::fallback, "Fallback ad", {}}); }

// An empty `done` is allowed: closing the card then reports to nobody.
void AdQueue::video(std::string_view placement, std::function<void(adnet::ShowResult)> done) {
    cards_.push_back({Kind::video, "Video ad: " + std::string(placement), std::move(done)});
}

void AdQueue::close(adnet::ShowResult result) {
    if (cards_.empty()) return;
    // Taken off the queue first: the callback may show another ad.
    Card card = std::move(cards_.front());
    cards_.pop_front();
    if (card.kind == Kind::video && card.done) card.done(result);
}

}  // namespace rb
