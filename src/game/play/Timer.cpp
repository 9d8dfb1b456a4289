/*
 * Takes a start time from the stored level, runs it down on game time and drives two labels: the
 * plain time and the big last seconds. isover gates the whole update: start() clears it, running
 * out sets it, and UIManager's parking handlers set and clear it to pause and resume. Text is
 * rewritten only when the whole second changes, while the swell and fade are worked out every
 * frame. At 0 the level ends through UIManager, with the current LevelTask deciding between won
 * and lost.
 */
#include "game/play/Timer.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/ui/rect.h"
#include "game/play/LevelTask.h"
#include "game/play/UIManager.h"
#include "game/play/play_values.h"
#include "game/state/StringKeys.h"
#include "game/state/table_entry.h"

namespace rb {

Ref<Timer> Timer::instance;

namespace {

constexpr char time_prefix[] = "TIME:";
// sizeof counts the closing null, so 6 - 1 leaves the 5 visible characters.
constexpr std::size_t time_prefix_size = sizeof time_prefix - 1;
// "TIME:" and the longest int32 ("-2147483648").
constexpr std::size_t longest_time_text = time_prefix_size + 11;
constexpr glm::vec4 pure_red{1.0f, 0.0f, 0.0f, 1.0f};
constexpr float red_below = 10.0f;  // [s] the label turns red from the first frame under this

}  // namespace

void Timer::start() {
    isover = false;
    Prefs& prefs = game().prefs();
    if (prefs.get_int(StringKeys::Key_Time, 1) == 0) {
        entity().set_active(false);
        if (Label* label = timertext.get()) label->entity().set_active(false);
        return;
    }
    // The text is rewritten every second while the countdown runs: make room once, here.
    if (Label* label = timertext.get()) label->text.reserve(longest_time_text);
    if (Label* label = countdown.get()) {
        label->text.reserve(12);
        label->entity().set_active(false);
    }

    const std::int32_t type = prefs.get_int(StringKeys::Key_LevelType, 0);
    const auto levels = StringKeys::level_entry(StringKeys::Key_Levels, type);
    if (!levels) {
        game().log().warning("Timer: level type " + std::to_string(type) + " has no stored level; the countdown starts from " +
                             std::to_string(whole_seconds(timer)) + " s");
        return;
    }
    const std::int32_t n = prefs.get_int(*levels, 1);
    // Level 3 reads entry 2, 80 s in the default table. Widening n before the subtraction keeps
    // even the lowest int32 from overflowing.
    const auto start_time = table_entry(arrLoop, static_cast<std::int64_t>(n) - 1);
    if (!start_time) {
        game().log().warning("Timer: stored level " + std::to_string(n) + " of level type " + std::to_string(type) +
                             " has no start time; the countdown starts from " +
                             std::to_string(whole_seconds(timer)) + " s");
        return;
    }
    timer = static_cast<float>(*start_time);
}

void Timer::show_countdown(bool running) {
    Label* label = countdown.get();
    if (!label) return;
    Entity& shown = label->entity();
    Rect* rect = shown.get_component<Rect>();
    // Read once, before the first swell: the size is overwritten below, and reading it again would
    // build each swell on the last.
    if (rect && countdown_size_ <= 0.0f) countdown_size_ = rect->font_size;
    const std::int32_t seconds = whole_seconds(timer);
    // The comparison is strict: with countdown_from at 10, the highest number shown is 9.
    const bool last = running && timer > 0.0f && seconds < countdown_from;
    if (!last) {
        if (shown.active_self()) shown.set_active(false);
        // Forgetting the last second makes a resumed countdown write its number and sound the tick
        // again, even if the second is the same as before the pause.
        counted_ = -1;
        return;
    }
    if (!shown.active_self()) shown.set_active(true);
    if (seconds != counted_) {
        // The label keeps room for any int32 from start(): this writes without allocating.
        char text[12];
        const auto written = std::to_chars(text, text + sizeof text, seconds);
        label->text.assign(text, written.ptr);
        counted_ = seconds;
        if (AudioSource* sound = tick.get(); sound && sound->enabled() && sound->entity().active_in_scene()) sound->play();
    }
    // Swells as the second begins and eases back over it; fades in its last tenth.
    const float into = 1.0f - (timer - static_cast<float>(seconds));
    // The square makes the size drop fast at first, then settle. With 7 shown and 7.5 s left, into
    // is 0.5 and the size is 1 + 0.45 * 0.25 = 1.1125 times the Rect's own.
    if (rect) rect->font_size = countdown_size_ * (1.0f + 0.45f * (1.0f - into) * (1.0f - into));
    // Alpha stays at 1 until less than 0.1 s of the second is left, then falls towards 0.85; at
    // 0.05 s it is 0.925.
    label->color.a = std::clamp((1.0f - into) * 10.0f, 0.0f, 1.0f) * 0.15f + 0.85f;
}

void Timer::update() {
    if (isover) {
        show_countdown(false);
        return;
    }
    timer -= game().clock().dt();
    if (Label* label = timertext.get()) {
        const std::int32_t seconds = whole_seconds(timer);
        // has_shown_ forces the first write, because shown_ starts at 0, which is also a real
        // number of seconds.
        if (!has_shown_ || seconds != shown_) show(seconds);
        if (timer < red_below) label->color = pure_red;
    }
    show_countdown(true);
    if (timer <= 0.0f) {
        isover = true;
        // Running out of time completes a level that asks only to last; one won by its task
        // is lost when time runs out before the task is done.
        const LevelTask* task = LevelTask::current.get();
        if (UIManager* hud = UIManager::instance.get()) {
            if (task && task->timeout_fails) hud->OnLevelFaild();
            else hud->OnLevelComplete();
        }
        // Leaves time on the clock, so if isover is cleared later the countdown goes on from 10 s
        // instead of ending again on the next frame.
        timer = 10.0f;
    }
}

// The caller has to make sure timertext is set, as update() does. The text is assigned as a range,
// so the buffer needs no closing null.
void Timer::show(std::int32_t seconds) {
    Label* label = timertext.get();
    char text[longest_time_text];
    std::copy(time_prefix, time_prefix + time_prefix_size, text);
    const auto written = std::to_chars(text + time_prefix_size, text + sizeof text, seconds);
    label->text.assign(text, written.ptr);
    shown_ = seconds;
    has_shown_ = true;
}

void Timer::describe(Describe<Timer>& d) {
    d.field<&Timer::timer>("timer");
    d.field<&Timer::timertext>("timertext");
    d.field<&Timer::arrLoop>("arrLoop");
    d.field<&Timer::isover>("isover");
    d.field<&Timer::countdown>("countdown");
    d.field<&Timer::tick>("tick");
    d.field<&Timer::countdown_from>("countdown_from");
}

}  // namespace rb
