#include "kits/adnet/video_ads.h"

namespace rb::adnet {

void VideoAds::initialize(const std::string& game_id) {
    AdNetwork::mark_video_initialized();
    AdNetwork::report("video initialized " + game_id);
}

bool VideoAds::is_initialized() { return AdNetwork::video_initialized(); }

bool VideoAds::is_ready() { return AdNetwork::video_initialized() && AdNetwork::video_ready(); }

void VideoAds::show() { AdNetwork::report("video shown default"); }

void VideoAds::show(std::string_view placement, const ShowOptions& options) {
    AdNetwork::report("video shown " + std::string(placement));
    if (options.result_callback) options.result_callback(AdNetwork::video_result());
}

}  // namespace rb::adnet
