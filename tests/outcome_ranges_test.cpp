// Stored values a tampered or old save can hold, fed to the countdown, the level outcome, the
// next-level button and the cash sums: the step that would index past a table or overflow is
// skipped with exactly one warning line, and the rest of the operation still runs. The scene under
// tests/data/outcome holds only these components, so every warning in a run is theirs.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game.h"
#include "engine/scene_file.h"
#include "engine/ui/label.h"
#include "game/ads/RewardedVideoHandler.h"
#include "game/play/LoopMissionController.h"
#include "game/play/PauseManager.h"
#include "game/play/Spaner.h"
#include "game/play/Timer.h"
#include "game/play/UIManager.h"
#include "game/register_game_types.h"
#include "game/state/StringKeys.h"
#include "kits/adnet/ad_network.h"
#include "kits/bars/progress_bar.h"
#include "support/scene_lookup.h"
#include "support/shared_scenes.h"

namespace rb {
namespace {

constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr float frame_time = 1.0f / 64.0f;  // exact in binary, so times left compare exactly
constexpr int play_scene = 2;

struct Stored {
    std::string_view key;
    std::int32_t value;
};

// One game on the outcome scene, with every log and ad line it wrote.
class Play {
public:
    Play(const SceneLibrary& library, const Settings& settings, const std::vector<Stored>& at_start) {
        GameOptions options;
        options.log_sink = [this](LogLevel level, std::string_view line) {
            (level == LogLevel::warning ? warnings : level == LogLevel::error ? errors : infos).emplace_back(line);
        };
        options.nav_cache_dir = test::nav_cache_dir();
        game = std::make_unique<Game>(game_registry(), library, settings, std::move(options));
        adnet::AdNetwork::of(*game).set_sink([this](std::string_view line) { ads.emplace_back(line); });
        store(at_start);
        opened = game->scenes().open_now(play_scene);
    }
    Play(const Play&) = delete;
    Play& operator=(const Play&) = delete;

    void store(const std::vector<Stored>& values) {
        for (const Stored& s : values) game->prefs().set_int(s.key, s.value);
    }
    void frame() { game->frame(frame_time); }
    std::int32_t pref(std::string_view key) const { return game->prefs().get_int(key, -12345); }
    bool stored(std::string_view key) const { return game->prefs().has(key); }
    Entity& at(std::string_view path) const { return test::entity_at(game->scenes(), path); }
    UIManager& hud() const { return test::component_at<UIManager>(game->scenes(), "HUD"); }
    Timer& timer() const { return test::component_at<Timer>(game->scenes(), "HUD/Timer"); }
    PauseManager& pause() const { return test::component_at<PauseManager>(game->scenes(), "HUD"); }
    bool saw_ad(std::string_view line) const {
        for (const std::string& a : ads)
            if (a == line) return true;
        return false;
    }
    bool logged(std::string_view line) const {
        for (const std::string& l : infos)
            if (l == line) return true;
        return false;
    }

    // Before the game, which writes into them until it is gone.
    std::vector<std::string> warnings, errors, infos, ads;
    std::unique_ptr<Game> game;
    bool opened = false;
};

// The countdown still runs from the scene's 60 s: one frame after the start, 59 s and a bit.
void countdown_runs_from_sixty(Play& p) {
    EXPECT_FLOAT_EQ(p.timer().timer, 60.0f - frame_time);
    EXPECT_FALSE(p.timer().isover);
    EXPECT_EQ(test::component_at<Label>(p.game->scenes(), "HUD/Timer").text, "TIME:59");
}

// Everything of level complete but the progress step: spawner off, panel, missions over, an ad.
void level_completed_without_progress(Play& p) {
    EXPECT_TRUE(p.at("HUD/LevelComplete").active_in_scene());
    EXPECT_FALSE(Spaner::instance->spaner);
    EXPECT_TRUE(LoopMissionController::Instance->LevelComplete);
    EXPECT_TRUE(p.saw_ad("fallback shown"));
    for (const auto& key : StringKeys::Key_Levels_Max) EXPECT_FALSE(p.stored(key)) << key.view();
}

// next() found no level to move on from: the button hides, nothing is stored or loaded.
void no_next_level(Play& p, std::int32_t loop) {
    EXPECT_FALSE(p.at("HUD/LevelComplete/Next").active_self());
    EXPECT_FALSE(p.stored(StringKeys::Key_Loading));
    EXPECT_EQ(p.pref(StringKeys::Key_Loop), loop);
    EXPECT_TRUE(p.logged("After" + std::to_string(loop)));
    p.frame();
    EXPECT_EQ(p.game->scenes().index(), play_scene);
}

void complete(Play& p) { p.hud().OnLevelComplete(); }
void next(Play& p) { p.pause().next(); }
// Cash earned, then the scene ends (as next, replay or the menu would).
void earn_then_leave(Play& p, std::int32_t cash) {
    p.hud().CashAdd(cash);
    p.game->scenes().request_open(0);
    p.frame();
    ASSERT_EQ(p.game->scenes().index(), 0);
}

struct Row {
    const char* what;
    std::vector<Stored> at_start;  // stored before the scene opens
    std::vector<Stored> in_play;   // stored after the first frame, before `act`
    void (*act)(Play&);            // what runs the step; null: the countdown start alone
    const char* warning;           // the one warning line; null: none at all
    void (*still_ran)(Play&);      // what the rest of the operation did
};

class OutcomeRanges : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scenes_.read(TEST_DATA_DIR "/outcome"); }
    static void TearDownTestSuite() { scenes_.reset(); }

    static test::SharedScenes scenes_;
};

test::SharedScenes OutcomeRanges::scenes_;

TEST_F(OutcomeRanges, OutOfRangeStoredValuesSkipOneStepWithOneWarning) {
    const auto& levels = StringKeys::Key_Levels;
    const auto& maxima = StringKeys::Key_Levels_Max;
    const std::vector<Row> rows = {
        // The countdown start looks the level up in Key_Levels[type], then in its 10 start times.
        {"countdown, level type 13", {{StringKeys::Key_LevelType, 13}}, {}, nullptr,
         "Timer: level type 13 has no stored level; the countdown starts from 60 s", countdown_runs_from_sixty},
        {"countdown, level type 99", {{StringKeys::Key_LevelType, 99}}, {}, nullptr,
         "Timer: level type 99 has no stored level; the countdown starts from 60 s", countdown_runs_from_sixty},
        {"countdown, level type -1", {{StringKeys::Key_LevelType, -1}}, {}, nullptr,
         "Timer: level type -1 has no stored level; the countdown starts from 60 s", countdown_runs_from_sixty},
        {"countdown, level 0", {{StringKeys::Key_LevelType, 4}, {levels[4], 0}}, {}, nullptr,
         "Timer: stored level 0 of level type 4 has no start time; the countdown starts from 60 s", countdown_runs_from_sixty},
        {"countdown, level 11", {{levels[0], 11}}, {}, nullptr,
         "Timer: stored level 11 of level type 0 has no start time; the countdown starts from 60 s", countdown_runs_from_sixty},
        {"countdown, level INT32_MAX", {{StringKeys::Key_LevelType, 12}, {levels[12], int_max}}, {}, nullptr,
         "Timer: stored level 2147483647 of level type 12 has no start time; the countdown starts from 60 s",
         countdown_runs_from_sixty},
        {"countdown, level INT32_MIN", {{StringKeys::Key_LevelType, 4}, {levels[4], int_min}}, {}, nullptr,
         "Timer: stored level -2147483648 of level type 4 has no start time; the countdown starts from 60 s",
         countdown_runs_from_sixty},

        // Level complete: the progress step reads Key_Levels[type] and Key_Levels_Max[type]. The level
        // type is stored after the countdown started, so only the outcome sees it.
        {"level complete, level type 13", {}, {{StringKeys::Key_LevelType, 13}}, complete,
         "UIManager: level type 13 has no stored progress; level complete unlocks nothing", level_completed_without_progress},
        {"level complete, level type 99", {}, {{StringKeys::Key_LevelType, 99}}, complete,
         "UIManager: level type 99 has no stored progress; level complete unlocks nothing", level_completed_without_progress},
        {"level complete, level type -1", {}, {{StringKeys::Key_LevelType, -1}}, complete,
         "UIManager: level type -1 has no stored progress; level complete unlocks nothing", level_completed_without_progress},
        // Level 0 of maximum 0 would unlock "level 1" without the range check.
        {"level complete, level 0 of 0", {}, {{StringKeys::Key_LevelType, 4}, {levels[4], 0}, {maxima[4], 0}}, complete,
         "UIManager: stored level 0 of level type 4 is not a level 1 to 10; level complete unlocks nothing",
         +[](Play& p) {
             EXPECT_EQ(p.pref(StringKeys::Key_Levels_Max[4]), 0);
             EXPECT_TRUE(p.at("HUD/LevelComplete").active_in_scene());
             EXPECT_TRUE(LoopMissionController::Instance->LevelComplete);
         }},
        {"level complete, level 11 of 11", {}, {{levels[0], 11}, {maxima[0], 11}}, complete,
         "UIManager: stored level 11 of level type 0 is not a level 1 to 10; level complete unlocks nothing",
         +[](Play& p) {
             EXPECT_EQ(p.pref(StringKeys::Key_Levels_Max[0]), 11);
             EXPECT_FALSE(Spaner::instance->spaner);
             EXPECT_TRUE(p.saw_ad("fallback shown"));
         }},
        {"level complete, level INT32_MAX", {}, {{StringKeys::Key_LevelType, 7}, {levels[7], int_max}, {maxima[7], int_max}},
         complete, "UIManager: stored level 2147483647 of level type 7 is not a level 1 to 10; level complete unlocks nothing",
         +[](Play& p) { EXPECT_EQ(p.pref(StringKeys::Key_Levels_Max[7]), int_max); }},

        // next() reads Key_Levels[type] and moves Key_Loop up by one.
        {"next, level type 13", {}, {{StringKeys::Key_LevelType, 13}, {StringKeys::Key_Loop, 4}}, next,
         "PauseManager: level type 13 has no stored level; there is no next level to enter",
         +[](Play& p) { no_next_level(p, 4); }},
        {"next, level type 99", {}, {{StringKeys::Key_LevelType, 99}, {StringKeys::Key_Loop, 4}}, next,
         "PauseManager: level type 99 has no stored level; there is no next level to enter",
         +[](Play& p) { no_next_level(p, 4); }},
        {"next, level type -1", {}, {{StringKeys::Key_LevelType, -1}, {StringKeys::Key_Loop, 4}}, next,
         "PauseManager: level type -1 has no stored level; there is no next level to enter",
         +[](Play& p) { no_next_level(p, 4); }},
        {"next, Key_Loop INT32_MAX", {}, {{StringKeys::Key_LevelType, 4}, {levels[4], 3}, {StringKeys::Key_Loop, int_max}}, next,
         "PauseManager: stored Key_Loop 2147483647 has no next value; it is left as it is",
         +[](Play& p) {
             EXPECT_EQ(p.pref(StringKeys::Key_Loop), int_max);
             EXPECT_EQ(p.pref(StringKeys::Key_Levels[4]), 4);
             EXPECT_EQ(p.pref(StringKeys::Key_Loading), 2);
             EXPECT_TRUE(p.logged("3"));
             EXPECT_TRUE(p.logged("After2147483647"));
             p.frame();
             EXPECT_EQ(p.game->scenes().index(), 0);
         }},
        // Past the last level there is no next level: no warning, and no overflow of cur + 1.
        {"next, level INT32_MAX", {}, {{levels[0], int_max}, {StringKeys::Key_Loop, int_max}}, next, nullptr,
         +[](Play& p) { no_next_level(p, int_max); }},

        // Cash sums are held to the int32 range.
        {"cash total near INT32_MAX", {{StringKeys::Key_CashtOTAL, int_max - 5}}, {},
         +[](Play& p) { earn_then_leave(p, 10); },
         "UIManager: the stored cash total plus 10 leaves the int32 range; it is stored as 2147483647",
         +[](Play& p) { EXPECT_EQ(p.pref(StringKeys::Key_CashtOTAL), int_max); }},
        {"cash total near INT32_MIN", {{StringKeys::Key_CashtOTAL, int_min + 5}}, {},
         +[](Play& p) { earn_then_leave(p, -10); },
         "UIManager: the stored cash total plus -10 leaves the int32 range; it is stored as -2147483648",
         +[](Play& p) { EXPECT_EQ(p.pref(StringKeys::Key_CashtOTAL), int_min); }},
        {"cash earned past INT32_MAX", {{StringKeys::Key_CashtOTAL, 0}}, {},
         +[](Play& p) {
             p.hud().CashAdd(int_max);
             p.hud().CashAdd(1);
         },
         "UIManager: the cash earned in this scene plus 1 leaves the int32 range; it is held at 2147483647",
         +[](Play& p) {
             EXPECT_EQ(p.hud().Cash, int_max);
             EXPECT_EQ(test::component_at<Label>(p.game->scenes(), "HUD/Main/Cash").text, ":2147483647");
             p.game->scenes().request_open(0);
             p.frame();
             EXPECT_EQ(p.pref(StringKeys::Key_CashtOTAL), int_max);
         }},

        // Scene values at the ends of their ranges: no overflow, no warning.
        {"health bar at INT32_MIN", {}, {},
         +[](Play& p) {
             ProgressBar& health = test::component_at<ProgressBar>(p.game->scenes(), "HUD/Main/Health");
             health.min = int_min;
             health.value = int_min;
             p.hud().PlayedValMinus();
         },
         nullptr,
         +[](Play& p) {
             EXPECT_EQ(test::component_at<ProgressBar>(p.game->scenes(), "HUD/Main/Health").value, int_min);
             EXPECT_TRUE(p.hud().issaveme);
             EXPECT_TRUE(UIManager::dieall);
         }},
        {"save-me time past the int32 range", {}, {},
         +[](Play& p) {
             p.hud().OnSaveMe();
             p.hud().SaveMeTime = 1e30f;
             p.frame();
         },
         nullptr,
         +[](Play& p) {
             EXPECT_EQ(test::component_at<ProgressBar>(p.game->scenes(), "SaveMe/Panel/Energy").value, int_max);
             EXPECT_TRUE(p.hud().issaveme);
         }},
        {"countdown time past the int32 range", {}, {},
         +[](Play& p) {
             p.timer().timer = -1e30f;
             p.frame();
         },
         nullptr,
         +[](Play& p) {
             EXPECT_EQ(test::component_at<Label>(p.game->scenes(), "HUD/Timer").text, "TIME:-2147483648");
             EXPECT_TRUE(p.timer().isover);
             EXPECT_TRUE(p.at("HUD/LevelComplete").active_in_scene());
         }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Play p(scenes_.library(), scenes_.settings(), row.at_start);
        ASSERT_TRUE(p.opened);
        p.frame();
        p.store(row.in_play);
        if (row.act) row.act(p);
        if (row.warning) EXPECT_EQ(p.warnings, std::vector<std::string>{row.warning});
        else EXPECT_EQ(p.warnings, std::vector<std::string>{});
        EXPECT_EQ(p.errors, std::vector<std::string>{});
        row.still_ran(p);
    }
}

// Not a stored value, but the same rule: a finished video with no HUD published to revive writes
// one warning and does nothing else.
TEST_F(OutcomeRanges, FinishedVideoWithoutHudWarnsOnce) {
    Play p(scenes_.library(), scenes_.settings(), {});
    ASSERT_TRUE(p.opened);
    p.frame();
    p.game->scenes().remove(p.at("HUD"));
    p.frame();
    ASSERT_EQ(UIManager::instance.get(), nullptr);
    RewardedVideoHandler::instance->HandleShowResult(adnet::ShowResult::finished);
    EXPECT_EQ(p.warnings, (std::vector<std::string>{
                              "RewardedVideoHandler: the video finished, but no UIManager is published to revive the player"}));
    EXPECT_FALSE(p.at("SaveMe/Panel").active_self());
}

}  // namespace
}  // namespace rb
