// Out-of-range stored values and scene data that runs out, for the missions, routes, level
// variants, vehicle and environment set-up and the spawner: the step that cannot run is skipped
// with exactly one warning, the game goes on, and nothing indexes past a table or overflows
// (the sanitizer build runs this file too). Then the spawner's and spawn points' draws over many
// seeds on the game's own play scene.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/game.h"
#include "engine/scene_file.h"
#include "game/menus/PositionManager.h"
#include "game/play/LoopMissionController.h"
#include "game/play/LoopMissions.h"
#include "game/register_game_types.h"
#include "game/state/StringKeys.h"
#include "support/scene_lookup.h"
#include "support/shared_scenes.h"
#include "support/temp_dir.h"

namespace rb {
namespace {

constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();

// Build indices of tests/data/missions_ranges.
enum SceneIndex { counter, variants, cars, environment, route, empty_route, no_templates, no_places, no_points, flyers };

enum class Act {
    none,
    advance_route,     // Route: currentAdd(arg)
    finish_missions,   // Counter: arg missions done, then ReturnCurrentMi three times (a frame's lookups)
};

struct Row {
    const char* name;
    SceneIndex scene;
    std::vector<std::pair<std::string_view, std::int32_t>> stored;
    Act act = Act::none;
    std::int32_t arg = 0;
    const char* warning = "";  // the one line expected; empty: none at all
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class StoredValues : public ::testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { scenes_.read(TEST_DATA_DIR "/missions_ranges"); }
    static void TearDownTestSuite() { scenes_.reset(); }

    static test::SharedScenes scenes_;
};

test::SharedScenes StoredValues::scenes_;

TEST_P(StoredValues, SkipWithOneWarning) {
    const Row& row = GetParam();
    std::vector<std::string> lines;  // warnings and errors only: "position type N" is an info line
    GameOptions options;
    options.log_sink = [&](LogLevel level, std::string_view line) {
        if (level != LogLevel::info) lines.emplace_back(line);
    };
    Game g(game_registry(), scenes_.library(), scenes_.settings(), std::move(options));
    for (const auto& [key, value] : row.stored) g.prefs().set_int(key, value);
    ASSERT_TRUE(g.scenes().open_now(row.scene));
    g.frame(1.0f / 60.0f);

    switch (row.act) {
        case Act::none: break;
        case Act::advance_route:
            test::component_at<LoopMissions>(g.scenes(), "Route").currentAdd(row.arg);
            break;
        case Act::finish_missions: {
            auto& missions = test::component_at<LoopMissionController>(g.scenes(), "Counter");
            for (std::int32_t i = 0; i < row.arg; ++i) missions.OnSurvivalComplete();
            for (int i = 0; i < 3; ++i) EXPECT_EQ(missions.ReturnCurrentMi(), nullptr);
            break;
        }
    }
    // Several spawn intervals: a recurring step that cannot run still says so only once.
    for (int i = 0; i < 300; ++i) g.frame(1.0f / 60.0f);

    if (*row.warning == '\0') {
        EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "no line" : lines.front());
        EXPECT_EQ(lines.front(), row.warning);
    }
}

const std::string_view loop = StringKeys::Key_Loop;
const std::string_view challenge = StringKeys::Key_Challenge;
const std::string_view cars_key = StringKeys::Key_Cars;
const std::string_view custom = StringKeys::Key_Custom_Cars;
const std::string_view env = StringKeys::Key_Envoirment;
// Free play, where the set-up's vehicle choice counts.
const std::string_view type = StringKeys::Key_LevelType;
constexpr std::int32_t free_drive = 3;

INSTANTIATE_TEST_SUITE_P(
    Missions, StoredValues,
    ::testing::Values(
        // The mission table has levels 1...10.
        Row{"CounterLevel0", counter, {{loop, 0}}, Act::none, 0,
            "LoopMissionController has no mission count for level 0 (levels 1 to 10); it starts from 0"},
        Row{"CounterLevel1", counter, {{loop, 1}}},
        Row{"CounterLevel10", counter, {{loop, 10}}},
        Row{"CounterLevel11", counter, {{loop, 11}}, Act::none, 0,
            "LoopMissionController has no mission count for level 11 (levels 1 to 10); it starts from 0"},
        Row{"CounterLevelMinus1", counter, {{loop, -1}}, Act::none, 0,
            "LoopMissionController has no mission count for level -1 (levels 1 to 10); it starts from 0"},
        Row{"CounterLevelMax", counter, {{loop, int_max}}, Act::none, 0,
            "LoopMissionController has no mission count for level 2147483647 (levels 1 to 10); it starts from 0"},
        Row{"CounterLevelMin", counter, {{loop, int_min}}, Act::none, 0,
            "LoopMissionController has no mission count for level -2147483648 (levels 1 to 10); it starts from 0"},
        // Two mission children: the second mission done names a third that does not exist.
        Row{"MissionWithNoChild", counter, {{loop, 1}}, Act::finish_missions, 2,
            "LoopMissionController has no route at mission 2 (2 missions)"},
        // The stored level is the child index itself: 0...2 exist.
        Row{"VariantLevel0", variants, {{loop, 0}}},
        Row{"VariantLevel2", variants, {{loop, 2}}},
        Row{"VariantLevel3", variants, {{loop, 3}}, Act::none, 0,
            "loopParent on Plain has no child 3 (3 variants); none is shown"},
        Row{"VariantLevel11", variants, {{loop, 11}}, Act::none, 0,
            "loopParent on Plain has no child 11 (3 variants); none is shown"},
        Row{"VariantLevelMinus1", variants, {{loop, -1}}, Act::none, 0,
            "loopParent on Plain has no child -1 (3 variants); none is shown"},
        Row{"VariantLevelMax", variants, {{loop, int_max}}, Act::none, 0,
            "loopParent on Plain has no child 2147483647 (3 variants); none is shown"},
        Row{"VariantChallenge99", variants, {{challenge, 99}}, Act::none, 0,
            "loopParent on Challenge has no child 99 (3 variants); none is shown"},
        // Two vehicles and two targets.
        Row{"CarsLevel1", cars, {{cars_key, 2}, {loop, 1}}},
        Row{"CarsLevel11", cars, {{cars_key, 2}, {loop, 11}}, Act::none, 0,
            "CarSelection skips vehicle 11 and target 11: cars 2, positions 2, Targets 2, Target_positions 2"},
        Row{"CarsLevelMinus1", cars, {{cars_key, 2}, {loop, -1}}, Act::none, 0,
            "CarSelection skips vehicle -1 and target -1: cars 2, positions 2, Targets 2, Target_positions 2"},
        Row{"CustomCar99", cars, {{cars_key, 3}, {custom, 99}, {type, free_drive}}, Act::none, 0,
            "CarSelection skips vehicle 99: cars 2, positions 2, Targets 2, Target_positions 2"},
        Row{"CustomCarMin", cars, {{cars_key, 3}, {custom, int_min}, {type, free_drive}}, Act::none, 0,
            "CarSelection skips vehicle -2147483648: cars 2, positions 2, Targets 2, Target_positions 2"},
        Row{"CarSource99", cars, {{cars_key, 99}, {type, free_drive}}, Act::none, 0,
            "CarSelection does not know vehicle source 99 (0 to 3); no vehicle is created"},
        // A flyer selection that lacks its template or its pose creates nothing; one for another
        // source says nothing.
        Row{"FlyerWithoutTemplate", flyers, {{cars_key, 5}, {type, free_drive}}, Act::none, 0,
            "FlyerSelection on NoFlyer has no flyer template; no flyer is created"},
        Row{"FlyerWithoutPose", flyers, {{cars_key, 6}, {type, free_drive}}, Act::none, 0,
            "FlyerSelection on NoPose has no pose; no flyer is created"},
        Row{"FlyerOtherSource", flyers, {{cars_key, 4}, {type, free_drive}}},
        // The scene's own vehicle replaced, but none named.
        Row{"OwnCarWithoutVehicle", flyers, {{cars_key, 8}, {type, free_drive}}, Act::none, 0,
            "OwnCarSelection on NoVehicle has no vehicle to switch off"},
        Row{"Environment1", environment, {{env, 1}}},
        Row{"Environment99", environment, {{env, 99}}, Act::none, 0,
            "EnvoirmentManager has no environment 99 (2 environments); none is created"},
        Row{"EnvironmentMinus1", environment, {{env, -1}}, Act::none, 0,
            "EnvoirmentManager has no environment -1 (2 environments); none is created"},
        // Three checkpoints: the route starts at 0; 2 is the last.
        Row{"RouteToLast", route, {}, Act::advance_route, 2},
        Row{"RoutePastEnd", route, {}, Act::advance_route, 3,
            "route Route has no checkpoint 3 to show (it holds 3); the pointer keeps its target"},
        Row{"RouteBackward", route, {}, Act::advance_route, -1,
            "route Route has no checkpoint -1 to show (it holds 3); the pointer keeps its target"},
        Row{"RouteByMax", route, {}, Act::advance_route, int_max,
            "route Route has no checkpoint 2147483647 to show (it holds 3); the pointer keeps its target"},
        Row{"RouteWithNoCheckpoint", empty_route, {}, Act::none, 0,
            "route Route has no checkpoint 0 to show (it holds 0); the pointer keeps its target"},
        Row{"SpawnerWithoutTemplates", no_templates, {}, Act::none, 0,
            "Spaner has no enemy templates; nothing is spawned"},
        Row{"SpawnPointWithoutPlaces", no_places, {}, Act::none, 0,
            "Spaner's spawn point has no spawn places; nothing is spawned"},
        Row{"NoSpawnPoints", no_points, {}, Act::none, 0,
            "PositionManager on Points has no spawn points"}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A route advanced by INT32_MAX twice holds at the int32 limit instead of overflowing.
TEST_F(StoredValues, RouteAdvanceSaturates) {
    GameOptions options;
    options.log_sink = [](LogLevel, std::string_view) {};
    Game g(game_registry(), scenes_.library(), scenes_.settings(), std::move(options));
    ASSERT_TRUE(g.scenes().open_now(route));
    auto& r = test::component_at<LoopMissions>(g.scenes(), "Route");
    r.currentAdd(int_max);
    r.currentAdd(int_max);
    EXPECT_EQ(r.current, int_max);
    EXPECT_EQ(r.Current(), nullptr);
    r.current = 0;
    r.currentAdd(int_min);
    r.currentAdd(int_min);
    EXPECT_EQ(r.current, int_min);
}

// A spawner's cap on its live creatures is 0 or more: a negative one is a scene error at the field.
TEST(SpawnerCap, NegativeCapIsASceneErrorAtItsField) {
    test::TempDir dir("rb-spawner-cap");
    std::ofstream(dir.path() / "build.json") << R"({ "scenes": ["s.json"] })";
    for (const char* cap : {"0", "-1"}) {
        SCOPED_TRACE(cap);
        std::ofstream(dir.path() / "s.json", std::ios::trunc)
            << R"({ "entities": [ { "name": "Spawner", "components": [ { "type": "Spaner", "fields": { "max_live": )" << cap
            << " } } ] } ] }";
        std::vector<SceneError> errors;
        SceneLibrary::load(dir.path(), game_registry(), errors);
        if (std::string_view(cap) == "0") {
            EXPECT_TRUE(errors.empty()) << errors.front().text();
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].pointer, "/entities/0/components/0/fields/max_live");
        EXPECT_EQ(errors[0].message, "the most creatures alive at once is 0 or more, got -1");
    }
}

// The game's own play scene: three zombie templates, four spawn points with three places each.
class Draws : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scenes_.read(ROADBOUND_SCENES_DIR); }
    static void TearDownTestSuite() { scenes_.reset(); }

    static test::SharedScenes scenes_;
};

test::SharedScenes Draws::scenes_;

// Spawn point k stands at x = 100 k; its places at z = 50, 52, 70.
TEST_F(Draws, NeverTheLastTemplatePlaceOrSpawnPoint) {
    std::set<std::string> kinds;
    std::set<int> points;
    std::set<int> places;
    std::set<std::int32_t> selected;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        GameOptions options;
        options.seed = seed;
        options.log_sink = [](LogLevel, std::string_view) {};
        options.nav_cache_dir = test::nav_cache_dir();
        Game g(game_registry(), scenes_.library(), scenes_.settings(), std::move(options));
        g.prefs().set_int(StringKeys::Key_LevelType, 2);
        ASSERT_TRUE(g.scenes().open_now(2));
        const PositionManager& manager = test::component_at<PositionManager>(g.scenes(), "SpawnPoints");
        selected.insert(manager.Selected);
        // The zombies walk off toward the player, so each is seen where it stands in the frame
        // that made it: at most one frame's walk from its place.
        std::set<const Entity*> seen;
        for (int i = 0; i < 6 * 60 + 10; ++i) {
            g.frame(1.0f / 60.0f);
            for (const auto& root : g.scenes().roots()) {
                if (root->tag() != "Enemy" || !seen.insert(root.get()).second) continue;
                kinds.insert(root->name());
                const glm::vec3 at = root->transform().position();
                points.insert(static_cast<int>(at.x / 100.0f + 0.5f));
                places.insert(static_cast<int>(at.z + 0.5f));
                EXPECT_EQ(static_cast<int>(at.x / 100.0f + 0.5f), manager.Selected) << "seed " << seed;
            }
        }
        EXPECT_EQ(seen.size(), 3u) << "seed " << seed;
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"Zombie", "ZombieRunner"}));
    EXPECT_EQ(points, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(places, (std::set<int>{50, 52}));
    EXPECT_EQ(selected, (std::set<std::int32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace rb
