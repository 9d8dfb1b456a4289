/*
 * Handles a live input in two moves: words for the run listener, then the call on the game's
 * input, widget, ad network or scenes. Axis and key values are first compared with what Input
 * already holds, while widget actions are told on every call. attach must come before any input,
 * since both pointers are null until then.
 */
#include "app/input_steps.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "app/run_listener.h"
#include "engine/game.h"
#include "engine/number_text.h"
#include "engine/ui/button.h"
#include "engine/ui/hold_button.h"
#include "engine/ui/steering_wheel.h"
#include "kits/adnet/ad_network.h"

namespace rb {

namespace {

// With ==, a NaN would differ from itself and be told again on every call.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void InputSteps::attach(Game& game, RunListener& run) {
    game_ = &game;
    run_ = &run;
}

// Copies the views into owned strings, since some point at temporaries that die after the call;
// the next tell overwrites them.
void InputSteps::tell(std::initializer_list<std::string_view> words) {
    words_.assign(words.begin(), words.end());
    run_->acted(words_);
}

std::string InputSteps::number_text(float value) {
    // The shortest text of the float's exact double value reads back as that double.
    char text[32];
    // Widening first matters: 0.1f is written as 0.10000000149011612, not 0.1.
    const auto [end, ec] = write_shortest(text, text + sizeof text, static_cast<double>(value));
    return ec == std::errc() ? std::string(text, end) : "0";
}

void InputSteps::axis(std::string_view name, float value) {
    Input& input = game_->input();
    // Compared by bits: -0 and 0 are different inputs to a recording that must repeat exactly.
    if (same_bits(input.device_axis(name), value)) return;
    tell({"axis", name, number_text(value)});
    input.set_axis(name, value);
}

void InputSteps::key(Key key, bool down) {
    Input& input = game_->input();
    if (input.key_held(key) == down) return;
    // key_names is indexed by the enum's value, so both must keep the same order.
    tell({"key", key_names[static_cast<std::size_t>(key)], down ? "down" : "up"});
    input.set_key(key, down);
}

void InputSteps::press(int code) {
    if (code == 0) return;
    tell({"press", std::to_string(code)});
    game_->input().set_pressed_code(code);
}

void InputSteps::click(Button& button) {
    tell({"click", path_of(button.entity())});
    button.click();
}

void InputSteps::hold(HoldButton& button, bool down) {
    tell({"hold", path_of(button.entity()), down ? "down" : "up"});
    if (down) button.press();
    else button.release();
}

// Grabs on every call, even while the wheel is already held, and tells a step even for an
// unchanged angle.
void InputSteps::steer(SteeringWheel& wheel, float degrees) {
    tell({"steer", path_of(wheel.entity()), number_text(degrees)});
    wheel.grab();
    wheel.turn_to(degrees);
}

void InputSteps::let_go(SteeringWheel& wheel) {
    tell({"steer", path_of(wheel.entity()), "up"});
    wheel.release();
}

void InputSteps::ad_closed(adnet::ShowResult result) {
    // The replay's queue closes a video card by the result setting, as `ads close` does.
    tell({"ads", "video", "result", result == adnet::ShowResult::finished ? "finished" : "skipped"});
    tell({"ads", "close"});
}

void InputSteps::window_ads() {
    // Only the recording needs this step; the call below changes nothing but video readiness.
    tell({"ads", "cards", "on"});
    tell({"ads", "video", "ready", "on"});
    adnet::AdNetwork::of(*game_).set_video_ready(true);
}

void InputSteps::open(int index) {
    tell({"open", std::to_string(index)});
    game_->scenes().open_now(index);
}

std::string InputSteps::path_of(const Entity& entity) {
    std::string path = entity.name();
    for (const Entity* e = entity.parent(); e; e = e->parent()) path = e->name() + "/" + path;
    // Compared by address: of two siblings with the same name, find returns one, and the other
    // gets the warning. The path is still returned, so recording goes on.
    if (game_->scenes().find(path) != &entity &&
        std::find(warned_paths_.begin(), warned_paths_.end(), path) == warned_paths_.end()) {
        warned_paths_.push_back(path);
        game_->log().warning("recording: another entity comes first at " + path + "; a replay presses that one");
    }
    return path;
}

}  // namespace rb
