// The bus stop's draw over many seeds on the game's own play scene: a stop shows one to three
// passengers, never four, every count turns up, and the passenger count rises by exactly the
// number shown, again for each new activation of the stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "engine/game.h"
#include "game/play/PassengerManager.h"
#include "game/register_game_types.h"
#include "game/state/StringKeys.h"
#include "support/scene_lookup.h"
#include "support/shared_scenes.h"

namespace rb {
namespace {

constexpr std::int32_t bus_level_type = 5;
constexpr const char* stop_path = "Missions/Group5/Stop1/Passengers";

int shown_passengers(const Entity& stop) {
    int shown = 0;
    for (const auto& passenger : stop.children()) shown += passenger->active_self() ? 1 : 0;
    return shown;
}

class BusStop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scenes_.read(ROADBOUND_SCENES_DIR); }
    static void TearDownTestSuite() { scenes_.reset(); }
    static test::SharedScenes scenes_;
};

test::SharedScenes BusStop::scenes_;

TEST_F(BusStop, ShowsOneToThreePassengersAndCountsThem) {
    std::set<int> counts;
    std::set<int> second_batches;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        GameOptions options;
        options.seed = seed;
        options.log_sink = [](LogLevel, std::string_view) {};
        options.nav_cache_dir = test::nav_cache_dir();
        Game g(game_registry(), scenes_.library(), scenes_.settings(), std::move(options));
        g.prefs().set_int(StringKeys::Key_LevelType, bus_level_type);
        ASSERT_TRUE(g.scenes().open_now(2));
        g.frame(1.0f / 60.0f);
        const PassengerManager& manager = test::component_at<PassengerManager>(g.scenes(), "PassengerCount");
        ASSERT_EQ(manager.Returmaxpassengers(), 4) << "seed " << seed;
        Entity& stop = test::entity_at(g.scenes(), stop_path);
        const int shown = shown_passengers(stop);
        counts.insert(shown);
        EXPECT_GE(shown, 1) << "seed " << seed;
        EXPECT_LE(shown, 3) << "seed " << seed;
        EXPECT_EQ(manager.ReturnCurrentPassengers(), shown) << "seed " << seed;

        // Switched off and on, the stop draws and announces a new batch; those already shown stay.
        stop.set_active(false);
        stop.set_active(true);
        const int added = manager.ReturnCurrentPassengers() - shown;
        second_batches.insert(added);
        EXPECT_GE(added, 1) << "seed " << seed;
        EXPECT_LE(added, 3) << "seed " << seed;
        EXPECT_EQ(shown_passengers(stop), std::max(shown, added)) << "seed " << seed;
    }
    EXPECT_EQ(counts, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(second_batches, (std::set<int>{1, 2, 3}));
}

}  // namespace
}  // namespace rb
