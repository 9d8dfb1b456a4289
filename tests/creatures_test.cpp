// Creatures and paths fed lists that run out and stored values outside every table: the step
// that cannot run is skipped with at most one warning and nothing indexes past a list (the
// sanitizer build runs this file too). Then the draws that a script cannot count: tier picks,
// sound picks and where the bomb dropper's bombs appear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/game.h"
#include "engine/physics/box_collider.h"
#include "game/creatures/AnimalManager.h"
#include "game/creatures/HeadShort.h"
#include "game/creatures/Movenav.h"
#include "game/creatures/SoundMaster.h"
#include "game/creatures/ZombiesManager.h"
#include "game/register_game_types.h"
#include "game/state/StringKeys.h"
#include "support/scene_lookup.h"
#include "support/shared_scenes.h"

namespace rb {
namespace {

constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr float dt = 1.0f / 60.0f;

// Build indices of tests/data/creatures.
enum SceneIndex {
    chase, movers, creature_path, animals, animals_short, bombing, fuse, wander, chase_walk,
    tiers, sounds, loose, bare_path, no_manager_path
};

class Creatures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scenes_.read(TEST_DATA_DIR "/creatures"); }
    static void TearDownTestSuite() { scenes_.reset(); }

    // A game whose warnings and errors are kept in `lines`.
    std::unique_ptr<Game> make_game(std::uint64_t seed = 1) {
        GameOptions options;
        options.seed = seed;
        options.log_sink = [this](LogLevel level, std::string_view line) {
            if (level != LogLevel::info) lines.emplace_back(line);
        };
        return std::make_unique<Game>(game_registry(), scenes_.library(), scenes_.settings(), std::move(options));
    }

    std::vector<std::string> lines;
    static test::SharedScenes scenes_;
};

test::SharedScenes Creatures::scenes_;

enum class Act {
    none,
    head_hits,        // "Head": two hits on a head without a body
    end_attack,       // "Zombie": a swing with no player in the scene
    empty_path,       // "Zombie": an empty path, then a "Path" contact
    path_past_end,    // "Zombie": three points while the index stands at 5, then a "Path" contact
};

struct Row {
    const char* name;
    SceneIndex scene;
    std::vector<std::pair<std::string_view, std::int32_t>> stored;
    Act act = Act::none;
    const char* warning = "";  // the start of the one line expected; empty: none at all
    const char* placed = "";   // a template expected once in the scene afterwards
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class BadInput : public Creatures, public ::testing::WithParamInterface<Row> {};

TEST_P(BadInput, SkipWithAtMostOneWarning) {
    const Row& row = GetParam();
    auto g = make_game();
    for (const auto& [key, value] : row.stored) g->prefs().set_int(key, value);
    ASSERT_TRUE(g->scenes().open_now(row.scene));
    g->frame(dt);
    DamageRecord hit{10.0f, {}, {}, nullptr};
    switch (row.act) {
        case Act::none: break;
        case Act::head_hits:
            test::component_at<HeadShort>(g->scenes(), "Head").Damage(hit);
            test::component_at<HeadShort>(g->scenes(), "Head").Damage(hit);
            break;
        case Act::end_attack: test::component_at<Movenav>(g->scenes(), "Zombie").EndAttack(); break;
        case Act::empty_path:
        case Act::path_past_end: {
            auto& zombie = test::component_at<Movenav>(g->scenes(), "Zombie");
            auto& marker = test::component_at<BoxCollider>(g->scenes(), "Marker");
            std::vector<Ref<Entity>> points;
            if (row.act == Act::path_past_end) {
                for (int i = 0; i < 3; ++i) points.emplace_back(&test::entity_at(g->scenes(), "Ground"));
            }
            zombie.AssaignPath(points);
            if (row.act == Act::path_past_end) {
                const FieldInfo* current = zombie.type()->field("current");
                *static_cast<std::int32_t*>(current->slot(zombie)) = 5;
            }
            zombie.trigger_enter(marker);
            zombie.trigger_enter(marker);
            EXPECT_TRUE(test::entity_at(g->scenes(), "Ground").active_in_scene());
            break;
        }
    }
    for (int i = 0; i < 300; ++i) g->frame(dt);

    if (*row.warning == '\0') {
        EXPECT_TRUE(lines.empty()) << lines.front();
    } else if (row.act == Act::path_past_end) {
        // One line per contact that cannot switch points: both contacts are reported.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines.front().rfind(row.warning, 0), 0u) << lines.front();
    } else {
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "no line" : lines.front());
        EXPECT_EQ(lines.front().rfind(row.warning, 0), 0u) << lines.front();
    }
    if (*row.placed != '\0') {
        EXPECT_NE(g->scenes().find(row.placed), nullptr) << row.placed;
    }
}

const std::string_view type = StringKeys::Key_LevelType;
const std::string_view bought = StringKeys::Key_Level_TypeOverAll;

INSTANTIATE_TEST_SUITE_P(
    Lists, BadInput,
    ::testing::Values(
        // Five animal templates, one placeholder.
        Row{"Type4", animals_short, {{type, 4}}, Act::none, "", "Short4"},
        Row{"Type7PastTheList", animals_short, {{type, 7}}, Act::none, "AnimalManager has no template 7 (it has 5)"},
        Row{"TypeMinus1", animals_short, {{type, -1}}, Act::none, "AnimalManager has no template -1 (it has 5)"},
        Row{"TypeMin", animals_short, {{type, int_min}}, Act::none, "AnimalManager has no template -2147483648"},
        Row{"Type11", animals_short, {{type, 11}}, Act::none, "", "Short0"},
        Row{"Type12", animals_short, {{type, 12}}, Act::none, "", "Short0"},
        Row{"Type99", animals_short, {{type, 99}}, Act::none, "", "Short0"},
        Row{"TypeMax", animals_short, {{type, int_max}}, Act::none, "", "Short0"},
        Row{"Type13NoneBought", animals_short, {{type, 13}, {bought, 0}}, Act::none, "", "Short0"},
        Row{"Type13BoughtMin", animals_short, {{type, 13}, {bought, int_min}}, Act::none, "", "Short0"},
        Row{"Type13BoughtMax", animals_short, {{type, 13}, {bought, int_max}}, Act::none, "AnimalManager has no template "},
        // Paths with no points, no parent or no manager; creatures with no player or no body.
        Row{"CreatPathWithoutPointsOrParent", bare_path, {}, Act::none, "", "Dino"},
        Row{"CreatPathWithoutManager", no_manager_path, {}, Act::none,
            "CreatPath on Path finds no AnimalManager; no creature is placed"},
        Row{"CreatureWithoutPlayer", loose, {}, Act::end_attack},
        Row{"HeadWithoutBody", loose, {}, Act::head_hits, "HeadShort on Head has no body (ob); the hit does nothing"},
        Row{"EmptyPath", loose, {}, Act::empty_path},
        Row{"PathIndexPastTheList", loose, {}, Act::path_past_end,
            "Movenav on Zombie: path point 5 is not among its 3 points"}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A life that no whole number of the bar can show leaves the bar as it was, with one warning;
// hits go on counting down that life.
TEST_F(Creatures, LifePastTheBarsRange) {
    for (const float life : {1e30f, -1e30f, 2147483648.0f}) {
        lines.clear();
        auto g = make_game();
        ASSERT_TRUE(g->scenes().open_now(loose));
        auto& zombie = test::component_at<Movenav>(g->scenes(), "Zombie");
        zombie.life = life;
        g->frame(dt);
        const auto& bar = test::component_at<ProgressBar>(g->scenes(), "Zombie/HealthBar");
        EXPECT_EQ(bar.max, 100);
        EXPECT_EQ(bar.value, 100);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines.front().rfind("Movenav on Zombie: life ", 0), 0u) << lines.front();
        zombie.Damage(DamageRecord{});
        EXPECT_EQ(bar.value, 90);
    }
}

// A creature path with no parent keeps its empty self; its creature got an empty path.
TEST_F(Creatures, BarePathStaysAndItsCreatureHasNoPoints) {
    auto g = make_game();
    ASSERT_TRUE(g->scenes().open_now(bare_path));
    for (int i = 0; i < 400; ++i) g->frame(dt);
    EXPECT_NE(g->scenes().find("Path"), nullptr);
    auto& dino = test::component_at<Movenav>(g->scenes(), "Dino");
    const FieldInfo* points = dino.type()->field("pathtoFollow");
    EXPECT_EQ(points->type->size(points->slot(dino)), 0u);
}

// Level type 10 draws every placeholder's template afresh from 0...8, type 13 from the bought
// types: over several seeds every allowed template turns up and no other ever does.
TEST_F(Creatures, RandomLevelTypesDrawEachPlacementAfresh) {
    struct Case {
        std::int32_t level_type;
        std::int32_t bought;
        std::set<std::string> allowed;
    };
    const std::vector<Case> cases = {
        {10, 0, {"Animal0", "Animal1", "Animal2", "Animal3", "Animal4", "Animal5", "Animal6", "Animal7", "Animal8"}},
        {13, 3, {"Animal0", "Animal1", "Animal2"}},
        {13, 1, {"Animal0"}},
    };
    for (const Case& c : cases) {
        std::set<std::string> seen;
        for (std::uint64_t seed = 1; seed <= 5; ++seed) {
            auto g = make_game(seed);
            g->prefs().set_int(StringKeys::Key_LevelType, c.level_type);
            g->prefs().set_int(StringKeys::Key_Level_TypeOverAll, c.bought);
            ASSERT_TRUE(g->scenes().open_now(animals));
            int placed = 0;
            for (const auto& root : g->scenes().roots()) {
                if (root->name().rfind("Animal", 0) != 0 || root->name() == "Animals") continue;
                ++placed;
                seen.insert(root->name());
            }
            EXPECT_EQ(placed, 30);
        }
        EXPECT_EQ(seen, c.allowed) << "level type " << c.level_type << ", bought " << c.bought;
    }
    EXPECT_TRUE(lines.empty());
}

// Tiers of three, one and none: never the last of three, the single one always, nothing from none.
TEST_F(Creatures, TierPicksNeverDrawTheLast) {
    for (std::uint64_t seed : {1u, 7u, 12345u}) {
        lines.clear();
        auto g = make_game(seed);
        ASSERT_TRUE(g->scenes().open_now(tiers));
        ZombiesManager* zombies = ZombiesManager::instance.get();
        ASSERT_NE(zombies, nullptr);
        std::map<std::string, int> drawn;
        for (int i = 0; i < 300; ++i) {
            const TemplateRef t = zombies->ReturnAvergarZombie();
            ASSERT_TRUE(t);
            ++drawn[t.asset->name];
            EXPECT_EQ(zombies->ReturnMidumZombie().asset->name, "Middle0");
        }
        EXPECT_EQ(drawn.count("Average2"), 0u);
        EXPECT_GT(drawn["Average0"], 100);
        EXPECT_GT(drawn["Average1"], 100);
        EXPECT_FALSE(zombies->ReturnStrongZombie());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines.front(), "ZombiesManager has no templates in strongZombie; none is returned");
    }
}

// Every one of the three hit sounds can play, any index of the list; an empty list plays nothing.
TEST_F(Creatures, SoundPicksUseTheWholeList) {
    auto g = make_game();
    ASSERT_TRUE(g->scenes().open_now(sounds));
    SoundMaster* bank = SoundMaster::instance.get();
    ASSERT_NE(bank, nullptr);
    std::set<std::string> played;
    for (int i = 0; i < 60; ++i) {
        for (const auto& source : bank->audios) source->stop();
        bank->ZombieHitAudio();
        int playing = 0;
        for (const auto& source : bank->audios) {
            if (!source->is_playing()) continue;
            ++playing;
            played.insert(source->entity().name());
        }
        EXPECT_EQ(playing, 1);
    }
    EXPECT_EQ(played, (std::set<std::string>{"Hit0", "Hit1", "Hit2"}));
    bank->ZombieAttackAudio();
    bank->ZombieDieAudio();
    EXPECT_TRUE(bank->death.front()->is_playing());
    EXPECT_TRUE(lines.empty());
}

// 11 s of the bomb dropper: five bombs, each at height 200 on whole-number x in -250...79 and z
// in -80...319, over several seeds; across them the draws reach both ends' neighbourhoods.
TEST_F(Creatures, BombsFallInsideTheRectangle) {
    float low_x = 1e9f, high_x = -1e9f, low_z = 1e9f, high_z = -1e9f;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        auto g = make_game(seed);
        ASSERT_TRUE(g->scenes().open_now(bombing));
        for (int i = 0; i < 660; ++i) g->frame(dt);
        int bombs = 0;
        for (const auto& root : g->scenes().roots()) {
            if (root->name() != "Bomb") continue;
            ++bombs;
            const glm::vec3 p = root->transform().position();
            EXPECT_EQ(p.y, 200.0f);
            EXPECT_EQ(p.x, static_cast<float>(static_cast<int>(p.x)));
            EXPECT_EQ(p.z, static_cast<float>(static_cast<int>(p.z)));
            EXPECT_GE(p.x, -250.0f);
            EXPECT_LE(p.x, 79.0f);
            EXPECT_GE(p.z, -80.0f);
            EXPECT_LE(p.z, 319.0f);
            low_x = std::min(low_x, p.x);
            high_x = std::max(high_x, p.x);
            low_z = std::min(low_z, p.z);
            high_z = std::max(high_z, p.z);
        }
        EXPECT_EQ(bombs, 5) << "seed " << seed;
    }
    EXPECT_LT(low_x, -200.0f);
    EXPECT_GT(high_x, 30.0f);
    EXPECT_LT(low_z, -30.0f);
    EXPECT_GT(high_z, 270.0f);
}

}  // namespace
}  // namespace rb
