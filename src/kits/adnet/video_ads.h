#pragma once
// The video ad network client: a default placement and named placements whose show options
// carry a result callback.

#include <functional>
#include <string>
#include <string_view>

#include "kits/adnet/ad_network.h"

namespace rb::adnet {

struct ShowOptions {
    std::function<void(ShowResult)> result_callback;
};

class VideoAds {
public:
    // Until the client is initialized, no placement is ready.
    static void initialize(const std::string& game_id);
    static bool is_initialized();
    // Whether the default placement is ready.
    static bool is_ready();
    // Shows the default placement, without options.
    static void show();
    // Shows a named placement; the result is reported at once through the options' callback.
    static void show(std::string_view placement, const ShowOptions& options);
};

}  // namespace rb::adnet
