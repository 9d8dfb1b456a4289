/*
 * Passes video calls to the running game's network, which holds the initialized and ready flags.
 * The class has no state of its own, so each new game needs its own initialize(). Neither show()
 * tests is_ready(); that is left to the caller.
 */
#include "kits/adnet/video_ads.h"

#include "kits/adnet/ad_presenter.h"

namespace rb::adnet {

void VideoAds::initialize(const std::string& game_id) {
    AdNetwork* network = AdNetwork::current();
    if (!network) return;
    network->mark_video_initialized();
    network->report("video initialized " + game_id);
}

bool VideoAds::is_initialized() {
    const AdNetwork* network = AdNetwork::current();
    return network && network->video_initialized();
}

bool VideoAds::is_ready() {
    const AdNetwork* network = AdNetwork::current();
    // The front end can set video ready before initialize() has run; the answer stays false until
    // both have happened.
    return network && network->video_initialized() && network->video_ready();
}

void VideoAds::show() {
    const AdNetwork* network = AdNetwork::current();
    if (!network) return;
    network->report("video shown default");
    // The empty callback means the viewer's choice is reported to nobody.
    if (AdPresenter* presenter = network->presenter()) presenter->video("default", {});
}

void VideoAds::show(std::string_view placement, const ShowOptions& options) {
    const AdNetwork* network = AdNetwork::current();
    if (!network) return;
    network->report("video shown " + std::string(placement));
    // On a screen the viewer decides how the video ends; headless, the network's setting does.
    if (AdPresenter* presenter = network->presenter()) presenter->video(placement, options.result_callback);
    else if (options.result_callback) options.result_callback(network->video_result());
}

}  // namespace rb::adnet
