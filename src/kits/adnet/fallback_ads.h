#pragma once
// The fallback interstitial client, reached through its shared instance.

#include <string_view>

namespace rb::adnet {

enum class AdType { automatic };

class FallbackAds {
public:
    static FallbackAds& shared();
    // Shows its default ad of the given type; `tag` names a placement (empty: none).
    void show_ad(AdType type, std::string_view tag);
};

}  // namespace rb::adnet
