#pragma once
// The simulated ad networks behind the banner/interstitial, video and fallback clients. They
// make no network traffic: a front end (the headless runner, the desktop window) decides
// whether loads are filled, whether video is ready and what a shown video reports, and hears
// every load, show and hide as one line ("banner 2 loaded", "video shown default", ...).
// Each game has its own, made with it as a new process starts it; the clients, like those of a
// real platform, talk to the network of the game running now. Main thread only.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rb {
class Game;
}

namespace rb::adnet {

enum class ShowResult { failed, skipped, finished };

class AdPresenter;
class BannerView;

class AdNetwork {
public:
    using Sink = std::function<void(std::string_view line)>;

    // The network of `game`: everything filled, video neither initialized nor ready, results
    // finished, lines dropped, no presenter, until the front end says otherwise.
    static AdNetwork& of(Game& game);
    // The network of the game running now (Game::current()); null between games, when the
    // clients load, show and report nothing.
    static AdNetwork* current();

    // Where lines go.
    void set_sink(Sink sink) { sink_ = std::move(sink); }
    // Whether loads are answered with an ad: all slots, or interstitial slot 1 to 4 alone.
    void set_fill(bool fill);
    void set_interstitial_fill(int slot, bool fill);
    void set_video_ready(bool ready) { video_ready_ = ready; }
    void set_video_result(ShowResult result) { video_result_ = result; }
    // The front end that draws shown ads; null (the default) for none. Not owned.
    void set_presenter(AdPresenter* presenter) { presenter_ = presenter; }

    // Used by the clients.
    bool fills_banner() const { return fill_; }
    bool fills_interstitial(int slot) const;
    bool video_ready() const { return video_ready_; }
    void mark_video_initialized() { video_initialized_ = true; }
    bool video_initialized() const { return video_initialized_; }
    ShowResult video_result() const { return video_result_; }
    void report(const std::string& line) const;
    AdPresenter* presenter() const { return presenter_; }

    // Every banner view alive now, in creation order, whichever game made it; views list and
    // unlist themselves.
    static const std::vector<const BannerView*>& banners();
    static void list_banner(const BannerView* view);
    static void unlist_banner(const BannerView* view);

private:
    bool fill_ = true;
    std::array<bool, 4> interstitial_fill_{true, true, true, true};
    bool video_ready_ = false;
    bool video_initialized_ = false;
    ShowResult video_result_ = ShowResult::finished;
    Sink sink_;
    AdPresenter* presenter_ = nullptr;
};

}  // namespace rb::adnet
