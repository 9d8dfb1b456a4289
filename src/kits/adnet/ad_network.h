#pragma once
// The simulated ad networks behind the banner/interstitial, video and fallback clients. They
// make no network traffic: a front end (the headless runner, later the desktop window) decides
// whether loads are filled, whether video is ready and what a shown video reports, and hears
// every load, show and hide as one line ("banner 2 loaded", "video shown default", ...).
// Process-wide, like the ad clients of a real platform; main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rb::adnet {

enum class ShowResult { failed, skipped, finished };

class AdPresenter;
class BannerView;

class AdNetwork {
public:
    using Sink = std::function<void(std::string_view line)>;

    // Back to the state of a new process: everything filled, video neither initialized nor
    // ready, results finished, lines dropped.
    static void reset();
    // Where lines go.
    static void set_sink(Sink sink);
    // Whether loads are answered with an ad: all slots, or interstitial slot 1 to 4 alone.
    static void set_fill(bool fill);
    static void set_interstitial_fill(int slot, bool fill);
    static void set_video_ready(bool ready);
    static void set_video_result(ShowResult result);

    // Used by the clients.
    static bool fills_banner();
    static bool fills_interstitial(int slot);
    static bool video_ready();
    static void mark_video_initialized();
    static bool video_initialized();
    static ShowResult video_result();
    static void report(const std::string& line);

    // The front end that draws shown ads; null (the default) for none. Not owned.
    static void set_presenter(AdPresenter* presenter);
    static AdPresenter* presenter();
    // Every banner view alive now, in creation order; views list and unlist themselves.
    static const std::vector<const BannerView*>& banners();
    static void list_banner(const BannerView* view);
    static void unlist_banner(const BannerView* view);
};

}  // namespace rb::adnet
