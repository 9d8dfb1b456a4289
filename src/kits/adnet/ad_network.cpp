#include "kits/adnet/ad_network.h"

#include <array>

namespace rb::adnet {

namespace {

struct State {
    bool fill = true;
    std::array<bool, 4> interstitial_fill{true, true, true, true};
    bool video_ready = false;
    bool video_initialized = false;
    ShowResult video_result = ShowResult::finished;
    AdNetwork::Sink sink;
    AdPresenter* presenter = nullptr;
};

// Outlives resets and every static: views held by statics unlist themselves as the process
// ends, after function-local statics such as this list would already be gone.
std::vector<const BannerView*>& banner_list() {
    static auto* views = new std::vector<const BannerView*>();
    return *views;
}

State& state() {
    static State instance;
    return instance;
}

}  // namespace

void AdNetwork::reset() {
    AdPresenter* presenter = state().presenter;
    state() = State{};
    state().presenter = presenter;
}

void AdNetwork::set_sink(Sink sink) { state().sink = std::move(sink); }

void AdNetwork::set_fill(bool fill) {
    state().fill = fill;
    state().interstitial_fill.fill(fill);
}

void AdNetwork::set_interstitial_fill(int slot, bool fill) {
    if (slot >= 1 && slot <= 4) state().interstitial_fill[static_cast<std::size_t>(slot - 1)] = fill;
}

void AdNetwork::set_video_ready(bool ready) { state().video_ready = ready; }
void AdNetwork::set_video_result(ShowResult result) { state().video_result = result; }

bool AdNetwork::fills_banner() { return state().fill; }

bool AdNetwork::fills_interstitial(int slot) {
    return slot >= 1 && slot <= 4 ? state().interstitial_fill[static_cast<std::size_t>(slot - 1)] : state().fill;
}

bool AdNetwork::video_ready() { return state().video_ready; }
void AdNetwork::mark_video_initialized() { state().video_initialized = true; }
bool AdNetwork::video_initialized() { return state().video_initialized; }
ShowResult AdNetwork::video_result() { return state().video_result; }

void AdNetwork::report(const std::string& line) {
    if (state().sink) state().sink(line);
}

void AdNetwork::set_presenter(AdPresenter* presenter) { state().presenter = presenter; }
AdPresenter* AdNetwork::presenter() { return state().presenter; }

const std::vector<const BannerView*>& AdNetwork::banners() { return banner_list(); }
void AdNetwork::list_banner(const BannerView* view) { banner_list().push_back(view); }
void AdNetwork::unlist_banner(const BannerView* view) { std::erase(banner_list(), view); }

}  // namespace rb::adnet
