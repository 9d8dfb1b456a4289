// Tampered saves: every stored key, alone and all at once, set to values a player could write
// into the store file, then every scene of the build order played for 600 frames while the
// scene's buttons are pressed. Nothing may crash, trip a sanitizer or hang, and every step the
// game skips says so in one line. One test case per tampered value, so ctest runs them in
// parallel.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game.h"
#include "engine/ui/button.h"
#include "game/state/StringKeys.h"
#include "support/shared_scenes.h"

namespace rb {
namespace {

constexpr int frames_per_scene = 600;
constexpr int frames_between_presses = 10;
// A skipped step reports itself once: no more lines than presses (runs now log at most 7), where
// a line for every frame of a run would be a fault.
constexpr std::size_t max_diagnostics_per_run = frames_per_scene / frames_between_presses;

// Every stored key, each entry of the indexed keys included; keys two names share appear once.
std::vector<std::string_view> stored_keys() {
    std::vector<std::string_view> keys;
    auto add = [&keys](std::string_view key) {
        for (std::string_view k : keys)
            if (k == key) return;
        keys.push_back(key);
    };
    for (const StringKeys::Named& named : StringKeys::named) add(named.key->view());
    for (const KeyText& key : StringKeys::Key_Levels) add(key.view());
    for (const KeyText& key : StringKeys::Key_Levels_Max) add(key.view());
    return keys;
}

void collect_buttons(const std::vector<std::unique_ptr<Entity>>& level, std::vector<Button*>& out) {
    for (const auto& e : level) {
        for (const auto& c : e->components())
            if (auto* button = dynamic_cast<Button*>(c.get())) out.push_back(button);
        collect_buttons(e->children(), out);
    }
}

// A button on a hidden panel is pressed as if the game had shown the panel: its entity and its
// ancestors are switched on first. Reaching those panels by play (a level's end) takes minutes.
void press(Button& button) {
    std::vector<Entity*> chain;
    for (Entity* e = &button.entity(); e; e = e->parent()) chain.push_back(e);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!(*it)->active_self()) (*it)->set_active(true);
    button.click();
}

struct Diagnostics {
    std::vector<std::string> lines;
};

class SaveSweep : public ::testing::TestWithParam<std::int32_t> {
protected:
    static void SetUpTestSuite() { scenes_.read(ROADBOUND_SCENES_DIR); }
    static void TearDownTestSuite() { scenes_.reset(); }

    // One run: the keys set to `value`, scene `index` opened, 600 frames with presses. `offset`
    // picks the first button pressed, so runs of one value press the buttons in turn.
    void run(const std::vector<std::string_view>& keys, std::int32_t value, int index, std::size_t offset) {
        Diagnostics diagnostics;
        GameOptions options;
        options.log_sink = [&diagnostics](LogLevel level, std::string_view line) {
            if (level != LogLevel::info) diagnostics.lines.emplace_back(line);
        };
        Game game(game_registry(), scenes_.library(), scenes_.settings(), std::move(options));
        // Store pages and the privacy page the buttons open are not handed to the desktop.
        game.system().set_opener([](std::string_view) {});
        for (std::string_view key : keys) game.prefs().set_int(key, value);
        ASSERT_TRUE(game.scenes().open_now(index));
        std::size_t next = offset;
        std::vector<Button*> buttons;
        for (int f = 0; f < frames_per_scene && !game.has_quit(); ++f) {
            if (f % frames_between_presses == frames_between_presses - 1) {
                buttons.clear();
                collect_buttons(game.scenes().roots(), buttons);
                if (!buttons.empty()) press(*buttons[next++ % buttons.size()]);
                game.honour_quit();
                if (game.has_quit()) break;
            }
            game.frame(1.0f / 60.0f);
        }
        ++runs_;
        for (const std::string& line : diagnostics.lines)
            EXPECT_EQ(line.find('\n'), std::string::npos) << "a diagnostic of more than one line: " << line;
        EXPECT_LE(diagnostics.lines.size(), max_diagnostics_per_run)
            << "scene " << index << ", " << keys.size() << " keys at " << value << ": diagnostics repeat, the first is "
            << (diagnostics.lines.empty() ? "" : diagnostics.lines.front());
    }

    static test::SharedScenes scenes_;
    int runs_ = 0;
};

test::SharedScenes SaveSweep::scenes_;

TEST_P(SaveSweep, EveryKeyAloneAndAllAtOnceInEveryScene) {
    const std::int32_t value = GetParam();
    const std::vector<std::string_view> keys = stored_keys();
    const SceneLibrary& library = scenes_.library();
    int scenes = 0;
    for (int index = 0; index < library.build_size(); ++index) {
        if (!library.has_scene(index)) continue;
        ++scenes;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            run({keys[k]}, value, index, k);
            if (HasFatalFailure()) return;
        }
        run(keys, value, index, 0);
    }
    EXPECT_GE(scenes, 4);
    EXPECT_EQ(runs_, scenes * static_cast<int>(keys.size() + 1));
}

INSTANTIATE_TEST_SUITE_P(Values, SaveSweep, ::testing::Values(-1, 0, 13, 99, INT_MIN, INT_MAX),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) {
                             const std::int32_t v = info.param;
                             if (v == INT_MIN) return std::string("IntMin");
                             if (v == INT_MAX) return std::string("IntMax");
                             return v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v);
                         });

}  // namespace
}  // namespace rb
