// The player's stored settings: defaults on a fresh store, bad stored values reported and
// replaced (in the store too), writes kept in range, and bindings that never give one key or pad
// button to two controls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/state/PlayerSettings.h"
#include "game/state/StringKeys.h"

namespace rb {
namespace {

// Gives each test an empty store in memory and a log whose lines are collected, so a test can
// check both what PlayerSettings left in the store and what it reported. GoogleTest builds a new
// fixture for each test, so nothing carries over.
class PlayerSettingsTest : public testing::Test {
protected:
    PlayerSettingsTest() {
        // Lines of all levels are collected, so a test that expects no lines allows no message of
        // any kind. The text is copied because a string_view does not own it.
        log_.set_sink([this](LogLevel, std::string_view line) { lines_.emplace_back(line); });
    }
    Log log_;
    std::vector<std::string> lines_;
    // Declared last, so it is built after the log it uses and destroyed before it. The sink is set
    // in the constructor's body, later than this, so what the store logs while opening is not in
    // lines_. ":memory:" is SQLite's name for a database without a file.
    Prefs prefs_{log_, ":memory:"};
};

TEST_F(PlayerSettingsTest, AFreshStoreReadsTheDefaultsAndWritesNothing) {
    const PlayerSettings s = PlayerSettings::read(prefs_, log_);
    EXPECT_EQ(s.master_volume, 100);
    EXPECT_EQ(s.effects_volume, 100);
    EXPECT_FALSE(s.fullscreen);
    // An index into window_sizes, not a width: entry 1 is the one 1280 wide.
    EXPECT_EQ(s.window_size, 1);
    EXPECT_EQ(PlayerSettings::window_sizes[1].width, 1280);
    EXPECT_TRUE(s.vsync);
    EXPECT_EQ(s.quality, 2);
    EXPECT_EQ(s.controls_layout, 0);
    EXPECT_EQ(s.keys, PlayerSettings::default_keys());
    EXPECT_EQ(s.pads, PlayerSettings::default_pads());
    // Reading may not write the defaults back, or a later change of a default would not reach
    // players who had merely started the game.
    EXPECT_TRUE(prefs_.values().empty());
    EXPECT_TRUE(lines_.empty());
}

TEST_F(PlayerSettingsTest, EachBadStoredValueIsReportedAndReplacedByItsDefault) {
    struct Case {
        std::string key;
        int bad;
        int fallback;
    };
    // Most bad values lie just past a limit: 101 for a volume up to 100, 4 for window sizes 0 to
    // 3, 3 for qualities 0 to 2. The lowest int is spelled as a subtraction because 2147483648
    // does not fit an int.
    const std::vector<Case> cases = {
        {std::string(setting_keys::master_volume), 101, 100},
        {std::string(setting_keys::effects_volume), -1, 100},
        {std::string(setting_keys::fullscreen), 2, 0},
        {std::string(setting_keys::window_size), 4, 1},
        {std::string(setting_keys::window_size) + "", -2147483647 - 1, 1},
        {std::string(setting_keys::vsync), -1, 1},
        {std::string(setting_keys::quality), 3, 2},
        {std::string(StringKeys::Key_UI.view()), 7, 0},
        {control_key(Control::jump, false), 3, 44},
        {control_key(Control::jump, false), Input::pad_code_base, 44},  // a pad button is no key
        {control_key(Control::back, true), 41, Input::pad_code_base + 1},  // a key is no pad button
        {control_key(Control::pause, true), Input::pad_code_base + 21, Input::pad_code_base + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " = " + std::to_string(c.bad));
        lines_.clear();
        prefs_.set_int(c.key, c.bad);
        PlayerSettings::read(prefs_, log_);
        // The store itself is asked, not the returned settings, to show that the bad value was
        // replaced there too.
        EXPECT_EQ(prefs_.get_int(c.key), c.fallback);
        // All cases share one store. A single line is right because each case leaves its own key
        // repaired for the next.
        ASSERT_EQ(lines_.size(), 1u);
        EXPECT_NE(lines_[0].find(c.key), std::string::npos);
        EXPECT_NE(lines_[0].find("default " + std::to_string(c.fallback)), std::string::npos);
        // Once replaced, reading again is quiet.
        lines_.clear();
        PlayerSettings::read(prefs_, log_);
        EXPECT_TRUE(lines_.empty());
    }
    // Values in range stay, from both ends of each range.
    prefs_.set_int(setting_keys::master_volume, 0);
    prefs_.set_int(setting_keys::window_size, 3);
    prefs_.set_int(StringKeys::Key_UI, 1);
    const PlayerSettings s = PlayerSettings::read(prefs_, log_);
    EXPECT_EQ(s.master_volume, 0);
    EXPECT_EQ(s.window_size, 3);
    EXPECT_EQ(s.controls_layout, 1);
}

TEST_F(PlayerSettingsTest, WritesStayInRangeAndCycle) {
    // The flag picks the volume: false is master, true is effects. Volumes are clamped, so 130
    // becomes 100 and -20 becomes 0.
    PlayerSettings::store_volume(prefs_, false, 130);
    PlayerSettings::store_volume(prefs_, true, -20);
    EXPECT_EQ(prefs_.get_int(setting_keys::master_volume), 100);
    EXPECT_EQ(prefs_.get_int(setting_keys::effects_volume), 0);
    // Sizes wrap around where volumes stop at the limit: 4 goes to 0 and -1 to 3, so stepping past
    // either end comes out at the other.
    PlayerSettings::store_window_size(prefs_, 4);
    EXPECT_EQ(prefs_.get_int(setting_keys::window_size), 0);
    PlayerSettings::store_window_size(prefs_, -1);
    EXPECT_EQ(prefs_.get_int(setting_keys::window_size), 3);
    PlayerSettings::store_quality(prefs_, 3);
    EXPECT_EQ(prefs_.get_int(setting_keys::quality), 0);
    PlayerSettings::store_controls_layout(prefs_, 5);
    EXPECT_EQ(prefs_.get_int(StringKeys::Key_UI), 0);
}

TEST_F(PlayerSettingsTest, ABoundCodeMovesAndTheControlThatHadItTakesTheOldOne) {
    const int space = 44, left = 80, pad_x = Input::pad_code_base + 2;
    // Jump onto Left: steer left takes Space, so no key drives two controls.
    ASSERT_TRUE(PlayerSettings::bind(prefs_, Control::jump, left));
    PlayerSettings s = PlayerSettings::read(prefs_, log_);
    EXPECT_EQ(s.keys[static_cast<std::size_t>(Control::jump)], left);
    // Jump had 44 and steer left had 80; after the bind they hold 80 and 44.
    EXPECT_EQ(s.keys[static_cast<std::size_t>(Control::steer_left)], space);
    // A pad button binds the pad side only.
    ASSERT_TRUE(PlayerSettings::bind(prefs_, Control::jump, pad_x));
    // bind writes to the store and not to `s`, so the settings have to be read again after each
    // change.
    s = PlayerSettings::read(prefs_, log_);
    EXPECT_EQ(s.pads[static_cast<std::size_t>(Control::jump)], pad_x);
    // The same exchange on the pad side: reload gives up its button and takes the one jump had.
    EXPECT_EQ(s.pads[static_cast<std::size_t>(Control::reload)], Input::pad_code_base + 0);
    EXPECT_EQ(s.keys[static_cast<std::size_t>(Control::jump)], left);
    // Codes that are neither are refused and change nothing.
    EXPECT_FALSE(PlayerSettings::bind(prefs_, Control::brake, 0));
    // 0 is the code for "none" and 600 names neither a key nor a pad button.
    EXPECT_FALSE(PlayerSettings::bind(prefs_, Control::brake, 600));
    EXPECT_EQ(PlayerSettings::read(prefs_, log_).keys, s.keys);
    // Every code is held by at most one control.
    for (const auto& codes : {s.keys, s.pads})
        for (std::size_t i = 0; i < control_count; ++i)
            for (std::size_t j = i + 1; j < control_count; ++j)
                if (codes[i] != 0) {
                    // Zeros are skipped by the test above: an unbound control holds 0, and several
                    // controls may be unbound at once.
                    EXPECT_NE(codes[i], codes[j]) << i << " " << j;
                }
    PlayerSettings::reset_controls(prefs_);
    s = PlayerSettings::read(prefs_, log_);
    EXPECT_EQ(s.keys, PlayerSettings::default_keys());
    EXPECT_EQ(s.pads, PlayerSettings::default_pads());
}

TEST(ControlNames, KeysAndPadButtonsReadAsThePlayerKnowsThem) {
    EXPECT_EQ(code_name(4), "A");
    EXPECT_EQ(code_name(44), "Space");
    EXPECT_EQ(code_name(80), "Left");
    EXPECT_EQ(code_name(30), "1");
    // The digit row puts 0 after 9, so "1" is code 30 and "0" is 39, not 29.
    EXPECT_EQ(code_name(39), "0");
    EXPECT_EQ(code_name(58), "F1");
    EXPECT_EQ(code_name(Input::pad_code_base + 0), "Pad A");
    EXPECT_EQ(code_name(Input::pad_code_base + 13), "Pad D-pad left");
    // A code without a name of its own still gets a readable one, made from its number.
    EXPECT_EQ(code_name(200), "Key 200");
    EXPECT_EQ(code_name(0), "none");
    EXPECT_EQ(control_name(Control::throttle), "Drive");
    // This text is a key in the store. Changing it would leave the bindings players have saved
    // unread.
    EXPECT_EQ(control_key(Control::steer_left, true), "Bind_Pad_SteerLeft");
}

}  // namespace
}  // namespace rb
