// Recording a session of the desktop window and replaying it headless. The window's own inputs
// (keys from the devices, presses and holds through the screen, the viewer's choice on an ad
// card) are recorded as the steps that repeat them, so the replay is identical; a recording
// without one of them diverges, which shows that it reached the game. Needs a display; ctest
// starts this under Xvfb when there is none.

#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/desktop/play.h"
#include "app/recording.h"
#include "app/replay.h"
#include "support/temp_dir.h"

namespace rb {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

const std::string scenes_dir = ROADBOUND_SCENES_DIR;
const std::string settings_file = ROADBOUND_CONFIG_DIR "/settings.json";

class PlayRecordTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.ok()); }

    std::string file(const std::string& name) const { return dir_.file(name); }

    PlayOptions options(const std::string& name) const {
        PlayOptions o;
        o.scenes_dir = scenes_dir;
        o.settings_file = settings_file;
        o.prefs_path = ":memory:";
        o.vsync = false;
        o.quiet = true;
        o.record_file = file(name + ".rbrec");
        return o;
    }

    // The window plays the script and records it; its expectations must hold.
    Recording play_script(const std::string& name, const std::string& script) {
        PlayOptions o = options(name);
        o.script = file(name + ".scn");
        std::ofstream(o.script) << script;
        const int status = run_play(o);
        if (status == play_no_display) return {};
        EXPECT_EQ(status, 0);
        return read(o.record_file);
    }

    static Recording read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        auto decoded = Recording::decode({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        if (auto* bad = std::get_if<std::string>(&decoded)) ADD_FAILURE() << path << ": " << *bad;
        return std::holds_alternative<Recording>(decoded) ? std::get<Recording>(std::move(decoded)) : Recording{};
    }

    // The first line `roadbound replay` prints for the recording.
    std::string replay(const Recording& recording, const std::string& name) const {
        const std::string path = file(name + ".rbrec");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << recording.encode();
        std::ostringstream out, err;
        run_replay({path, scenes_dir, settings_file}, out, err);
        const std::string text = out.str() + err.str();
        return text.substr(0, text.find('\n'));
    }

    static long count(const Recording& r, const Words& words) {
        return std::count_if(r.inputs.begin(), r.inputs.end(), [&](const Recording::Input& i) { return i.words == words; });
    }

    static Recording without(Recording r, const std::vector<Words>& dropped) {
        std::erase_if(r.inputs, [&](const Recording::Input& i) {
            return std::find(dropped.begin(), dropped.end(), i.words) != dropped.end();
        });
        return r;
    }

    test::TempDir dir_{"play_record_test"};
};

constexpr const char* diverged = "replay: diverged at frame ";

TEST_F(PlayRecordTest, TheViewersAdChoiceAndAClickThroughTheScreenReplayHeadless) {
    // The menu's first full-screen ad is a video card: a click on the menu while it is up lands
    // on the card and reaches nothing; once the viewer watched it, the same click opens the
    // level selection.
    const Recording r = play_script("menu", R"(pref set key:Privacy 1
open 0
wait 5.5
expect scene 1
click Main/Missions
expect active LevelSelect false
ads close
frames 3
click Main/Missions
expect active LevelSelect true
wait 1
)");
    if (r.frames.empty()) GTEST_SKIP() << "no display";
    EXPECT_EQ(count(r, {"ads", "cards", "on"}), 1);
    EXPECT_EQ(count(r, {"ads", "video", "ready", "on"}), 1);
    EXPECT_EQ(count(r, {"ads", "video", "result", "finished"}), 1);
    EXPECT_EQ(count(r, {"ads", "close"}), 1);
    EXPECT_EQ(count(r, {"click", "Main/Missions"}), 1) << "the click on the card is no input of the game";
    EXPECT_EQ(replay(r, "menu"), "replay: identical");
    EXPECT_EQ(replay(without(r, {{"click", "Main/Missions"}}), "no_click").rfind(diverged, 0), 0u);
}

TEST_F(PlayRecordTest, ARewardedVideoEndsInTheReplayWhenTheViewerEndedIt) {
    // Dying opens the save-me offer; its video waits on a card until the viewer skips it, so
    // the player is not revived. Headless without the card queue the video would end at once,
    // with the result set then (finished): a revival the window never saw.
    const Recording r = play_script("save_me", R"(pref set key:Privacy 1
pref set Key_Loading 2
pref set Key_LevelType 2
open 0
wait 5.5
expect scene 2
set HUD/Main/Health ProgressBar.value 10
call HUD UIManager.PlayedValMinus
expect active SaveMe/Panel true
frames 1
ads close
frames 2
click SaveMe/Panel/Video
expect event "ad: video shown rewardedVideo"
ads video result skipped
ads close
expect event "warning: Video was skipped - Do NOT reward the player"
expect active SaveMe/Panel true
wait 1
)");
    if (r.frames.empty()) GTEST_SKIP() << "no display";
    EXPECT_EQ(count(r, {"click", "SaveMe/Panel/Video"}), 1);
    EXPECT_EQ(count(r, {"ads", "close"}), 2);
    EXPECT_EQ(replay(r, "save_me"), "replay: identical");
    EXPECT_EQ(replay(without(r, {{"ads", "cards", "on"}}), "no_cards").rfind(diverged, 0), 0u);
}

TEST_F(PlayRecordTest, AThrottleHeldThroughTheScreenReplaysHeadless) {
    const std::string throttle = "HUD/Main/DrivingControls/Throttle";
    const Recording r = play_script("drive", "pref set Key_Loading 2\npref set Key_LevelType 1\nopen 0\nwait 5.5\n"
                                             "expect scene 2\nhold " + throttle + " down\nwait 2\nhold " + throttle +
                                             " up\naxis Horizontal 0.3\nwait 1\n");
    if (r.frames.empty()) GTEST_SKIP() << "no display";
    EXPECT_EQ(count(r, {"hold", throttle, "down"}), 1);
    EXPECT_EQ(count(r, {"hold", throttle, "up"}), 1);
    EXPECT_EQ(count(r, {"axis", "Horizontal", "0.3"}), 1) << "a script's own steps are recorded as written";
    EXPECT_EQ(replay(r, "drive"), "replay: identical");
    EXPECT_EQ(replay(without(r, {{"hold", throttle, "down"}}), "no_hold").rfind(diverged, 0), 0u);
}

TEST_F(PlayRecordTest, KeysFromTheDevicesInAPlayersSessionReplayHeadless) {
    // Events reach the window's queue from outside, whenever they come: the recording holds
    // them at the frame the game took them, so the replay is the same either way. Escape held in
    // the menu opens its exit panel; the mouse's motion is "Mouse X" for one frame.
    PlayOptions o = options("keys");
    o.frames = 420;
    std::thread devices([] {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.state = SDL_PRESSED;
        key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = 640;
        motion.motion.y = 360;
        motion.motion.xrel = 5;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < give_up) {
            // Video is set up after the event queue: once it is, the queue takes events.
            if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_PushEvent(&key) == 1) {
                SDL_PushEvent(&motion);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const int status = run_play(o);
    devices.join();
    if (status == play_no_display) GTEST_SKIP() << "no display";
    ASSERT_EQ(status, 0);
    const Recording r = read(o.record_file);
    EXPECT_EQ(r.frame_count(), 420u);
    EXPECT_EQ(count(r, {"open", "0"}), 1);
    EXPECT_EQ(count(r, {"key", "back", "down"}), 1);
    EXPECT_EQ(count(r, {"axis", "Mouse X", "0.5"}), 1);
    EXPECT_EQ(count(r, {"axis", "Mouse X", "0"}), 1) << "the motion is spent by the frame that read it";
    EXPECT_EQ(replay(r, "keys"), "replay: identical");
    EXPECT_EQ(replay(without(r, {{"key", "back", "down"}}), "no_key").rfind(diverged, 0), 0u);
}

}  // namespace
}  // namespace rb
