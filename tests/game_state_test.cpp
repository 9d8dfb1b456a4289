// Level start components, driven through a Game on the project's own scenes.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/game.h"
#include "engine/scene_file.h"
#include "game/play/CollissionController.h"
#include "game/register_game_types.h"
#include "game/state/MissionsController.h"
#include "game/state/StringKeys.h"
#include "support/shared_scenes.h"

namespace rb {
namespace {

// The scenes are read once for the suite and shared, while each call to game() builds its own Game
// over them. The random start tests read positions straight after open_now, so a start has to take
// effect while the scene opens.
class PlayScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scenes_.read(ROADBOUND_SCENES_DIR); }
    static void TearDownTestSuite() { scenes_.reset(); }

    std::unique_ptr<Game> game(std::uint64_t seed) {
        GameOptions options;
        options.seed = seed;
        options.log_sink = [](LogLevel, std::string_view) {};
        options.nav_cache_dir = test::nav_cache_dir();
        return std::make_unique<Game>(game_registry(), scenes_.library(), scenes_.settings(), std::move(options));
    }

    static test::SharedScenes scenes_;
};

test::SharedScenes PlayScene::scenes_;

// Start poses stand at x = 0, 10, 20, 30, 40: the pose a start used is x / 10.
TEST_F(PlayScene, RandomStartNeverUsesTheLastPose) {
    std::set<int> used;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        auto g = game(seed);
        // Stored before the scene opens, because the start is settled during open_now and a later
        // write would not change it.
        g->prefs().set_int(StringKeys::Key_LevelType, 13);
        ASSERT_TRUE(g->scenes().open_now(2));
        const float x = g->scenes().find("Car")->transform().position().x;
        // Adding 0.5 before the cast rounds to the nearest pose: 29.99 gives 3.499 and so 3, where
        // the bare cast would give 2.
        used.insert(static_cast<int>(x / 10.0f + 0.5f));
    }
    // Pose 4, at x = 40, must be missing; comparing whole sets also demands that each of the other
    // four turns up within the 300 seeds.
    EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(PlayScene, RandomStartIsOnlyForLevelTypeThirteen) {
    // 12 and 14 lie on either side of 13, and -13 catches a comparison that ignores the sign.
    for (int type : {0, 1, 2, 3, 12, 14, -13}) {
        auto g = game(5);
        g->prefs().set_int(StringKeys::Key_LevelType, type);
        ASSERT_TRUE(g->scenes().open_now(2));
        EXPECT_EQ(g->scenes().find("Car")->transform().position(), glm::vec3(-40.0f, 0.0f, -20.0f)) << "level type " << type;
        EXPECT_TRUE(g->scenes().find("Arrow")->active_in_scene()) << "level type " << type;
    }
}

TEST_F(PlayScene, MissionSettingsMovesTheCarToThePose) {
    auto g = game(1);
    ASSERT_TRUE(g->scenes().open_now(2));
    Entity* car = g->scenes().find("Car");
    Entity* pose = g->scenes().find("StartPoses/Start2");
    auto* missions = g->scenes().find("Missions")->get_component<MissionsController>();
    // The scene gives the mission group the contact rules of its own vehicle.
    ASSERT_EQ(missions->car.get(), car->get_component<CollissionController>());
    missions->MessionSettings(*pose);
    EXPECT_EQ(car->transform().position(), pose->transform().position());
    // The heading must carry over too: from +z, a turn of 60 degrees gives x = sin 60 and z = cos
    // 60.
    const glm::vec3 forward = car->transform().forward();
    EXPECT_NEAR(forward.x, 0.8660254f, 1e-5f);  // Start2 is turned 60 degrees right
    EXPECT_NEAR(forward.z, 0.5f, 1e-5f);
}

TEST_F(PlayScene, MissionGroupPastTheLastChildIsSkipped) {
    auto g = game(1);
    std::vector<std::string> lines;
    // The sink is replaced before the scene opens, so lines logged during opening are caught along
    // with those of the first frame.
    g->log().set_sink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    g->prefs().set_int(StringKeys::Key_LevelType, 99);
    ASSERT_TRUE(g->scenes().open_now(2));
    g->frame(1.0f / 60.0f);
    // Other components of the play scene report the same stored type in lines of their own.
    std::erase_if(lines, [](const std::string& line) { return !line.starts_with("MissionsController"); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "MissionsController on Missions has no mission group for level type 99");
    EXPECT_TRUE(g->scenes().find("Missions")->active_in_scene());
}

}  // namespace
}  // namespace rb
