/*
 * Turns the static video calls into reports and state on AdNetwork, and hands each showing to the
 * presenter when one is set. Nothing is kept here, and show() does not test is_ready(), so that
 * check is the caller's.
 */
#include "kits/adnet/video_ads.h"

#include "kits/adnet/ad_presenter.h"

namespace rb::adnet {

void VideoAds::initialize(const std::string& game_id) {
    AdNetwork::mark_video_initialized();
    AdNetwork::report("video initialized " + game_id);
}

bool VideoAds::is_initialized() { return AdNetwork::video_initialized(); }

bool VideoAds::is_ready() { return AdNetwork::video_initialized() && AdNetwork::video_ready(); }

void VideoAds::show() {
    AdNetwork::report("video shown default");
    // No callback is passed, so the caller is not told how the video ended.
    if (AdPresenter* presenter = AdNetwork::presenter()) presenter->video("default", {});
}

void VideoAds::show(std::string_view placement, const ShowOptions& options) {
    AdNetwork::report("video shown " + std::string(placement));
    // On a screen the viewer decides how the video ends; headless, the network's setting does.
    if (AdPresenter* presenter = AdNetwork::presenter()) presenter->video(placement, options.result_callback);
    else if (options.result_callback) options.result_callback(AdNetwork::video_result());
}

}  // namespace rb::adnet
