// The particle emitter's pool, rates, bursts, motion and quality, and the scene components that
// feed emitters (impacts, explosions, splashes).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/physics/body.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene_file.h"
#include "game/creatures/ExplosionEffects.h"
#include "kits/shooter/impact_effects.h"
#include "kits/shooter/surface_type.h"
#include "support/scene_lookup.h"
#include "support/shared_scenes.h"

namespace rb {
namespace {

// Runs particle emitters in a stored test scene and checks how many particles they hold, where
// these are and how they change. Each fixture test starts with a new game on seed 1, finds
// emitters by path, sets their fields in place, and makes particles either by calling the emitter
// directly or by stepping whole frames. Later tests go through impacts, explosions, water and a
// vehicle, and watch the emitters under Effects. The last test needs no game: it writes small
// scene files and checks the errors reported on loading.
constexpr float frame = 1.0f / 60.0f;

class Particles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared().read(TEST_DATA_DIR "/particles"); }
    static void TearDownTestSuite() { shared().reset(); }
    // Made on first use, filled once before the suite and reset after it, so the tests share the
    // parsed scenes but not a running game.
    static test::SharedScenes& shared() {
        static test::SharedScenes scenes;
        return scenes;
    }
    void SetUp() override { game_ = make_game(1); }
    // Uses EXPECT because ASSERT needs a function returning void; a scene that fails to open is
    // reported, yet the game is still returned.
    std::unique_ptr<Game> make_game(std::uint64_t seed) {
        GameOptions options;
        options.seed = seed;
        auto game = std::make_unique<Game>(game_registry(), shared().library(), shared().settings(), options);
        EXPECT_TRUE(game->scenes().open_now(0));
        return game;
    }
    Entity& entity(std::string_view path) { return test::entity_at(game_->scenes(), path); }
    // The reference belongs to the current game_ and dangles once game_ is replaced.
    ParticleEmitter& emitter(std::string_view path) { return test::component_at<ParticleEmitter>(game_->scenes(), path); }
    void run(float seconds) {
        // Rounds to whole frames: 0.5 s is 30 and 0.52 s is 31. Plain truncation could lose a
        // frame when the quotient falls just under a whole number.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / frame)); ++i) game_->frame(frame);
    }

    std::unique_ptr<Game> game_;
};

TEST_F(Particles, APoolNeverOutgrowsItsCapacityAndCountsWhatItDropped) {
    ParticleEmitter& pool = emitter("Pool");
    // Two bursts ask for 10 where 8 fit, so 2 are dropped. The 3 asked for next find no room
    // either, and the count adds up to 5.
    pool.burst(5);
    pool.burst(5);
    EXPECT_EQ(pool.live(), 8);
    EXPECT_EQ(pool.dropped(), 2);
    pool.emit_at(3, {1, 2, 3}, {0, 1, 0});
    EXPECT_EQ(pool.live(), 8);
    EXPECT_EQ(pool.dropped(), 5);
    pool.clear();
    EXPECT_EQ(pool.live(), 0);
    pool.burst(-4);
    EXPECT_EQ(pool.live(), 0) << "a negative burst makes nothing";
}

TEST_F(Particles, ParticlesLiveTheirLifetimeFlyAtTheirSpeedAndFallUnderGravity) {
    ParticleEmitter& pool = emitter("Pool");
    pool.gravity = {0, -10, 0};
    pool.burst(1);
    ASSERT_EQ(pool.live(), 1);
    run(0.5f);
    ASSERT_EQ(pool.live(), 1);
    // Straight up at 2 m/s under 10 m/s²: 2 t - 5 t² = -0.25 m at half a second.
    const ParticleEmitter::Particle& p = pool.particles().front();
    // The tolerance leaves room for stepping: updating the velocity before the position at 60
    // frames a second ends about 0.04 m below the exact curve after half a second.
    EXPECT_NEAR(p.position.y, -0.25f, 0.05f);
    EXPECT_NEAR(p.position.x, 0.0f, 1e-4f) << "no spread: straight along the direction";
    // 2 m/s less 10 m/s² for half a second is -3 m/s.
    EXPECT_NEAR(p.velocity.y, -3.0f, 1e-3f);
    // 31 more frames make 61 in all, just past the one-second life. The reference p above must not
    // be used after this, as its particle is gone.
    run(0.52f);
    EXPECT_EQ(pool.live(), 0) << "gone once its one-second life is over";
}

TEST_F(Particles, DragSlowsThemAndSizeAndColourRunFromStartToEnd) {
    ParticleEmitter& pool = emitter("Pool");
    pool.drag = 2.0f;
    pool.size = {1.0f, 3.0f};
    pool.color_start = {1, 0, 0, 1};
    pool.color_end = {0, 0, 1, 0};
    pool.burst(1);
    run(0.5f);
    // Drag is exponential decay: 2 · e^(-2 · 0.5) is about 0.74 m/s.
    EXPECT_NEAR(pool.particles().front().velocity.y, 2.0f * std::exp(-1.0f), 0.01f);
    // The argument is the share of life used up, not seconds: halfway from 1 to 3 is 2, and a
    // quarter of the way from red 1 to 0 is 0.75.
    EXPECT_FLOAT_EQ(pool.size_at(0.5f), 2.0f);
    EXPECT_FLOAT_EQ(pool.color_at(0.25f).r, 0.75f);
    EXPECT_FLOAT_EQ(pool.color_at(2.0f).a, 0.0f) << "past the end of life the end value holds";
}

TEST_F(Particles, RatesEmitPerSecondAndPerMetreMovedCarryingFractions) {
    ParticleEmitter& pool = emitter("Pool");
    // A ten-second life keeps particles from expiring during the test, so live() counts all that
    // were emitted.
    pool.lifetime = {10, 10};
    pool.rate = 7.5f;  // 0.125 a frame: whole particles only every eighth frame
    pool.capacity = 8;
    run(0.4f);  // 24 frames
    EXPECT_EQ(pool.live(), 3);
    pool.emitting = false;
    // These 12 frames would add 1.5 particles at the old rate, enough to show if emission went on.
    run(0.2f);
    EXPECT_EQ(pool.live(), 3) << "not emitting: the rate stops";

    ParticleEmitter& moving = emitter("Moving");
    run(0.1f);
    EXPECT_EQ(moving.live(), 0) << "still: nothing";
    // Each step moves 0.5 m, which at 2 per metre is one particle a frame.
    for (int i = 1; i <= 10; ++i) {
        entity("Moving").transform().set_local_position({0.5f * static_cast<float>(i), 10, 0});
        game_->frame(frame);
    }
    EXPECT_EQ(moving.live(), 10) << "5 m at 2 per metre";
}

TEST_F(Particles, LocalParticlesMoveWithTheirEntityAndWorldOnesStayBehind) {
    ParticleEmitter& local = emitter("Moving");
    ParticleEmitter& world = emitter("Pool");
    // With no speed of their own, a change in stored position can come only from the entity's
    // move.
    local.speed = world.speed = {0, 0};
    local.burst(1);
    world.burst(1);
    entity("Moving").transform().set_local_position({0, 20, 0});
    entity("Pool").transform().set_local_position({0, 20, 0});
    game_->frame(frame);
    EXPECT_NEAR(local.particles().front().position.y, 0.0f, 1e-4f) << "kept in the entity's own space";
    EXPECT_NEAR(world.particles().front().position.y, 0.0f, 1e-4f) << "left where it was born";
    world.clear();
    world.burst(1);
    EXPECT_NEAR(world.particles().front().position.y, 20.0f, 1e-4f) << "born at the entity's place in the world";
}

TEST_F(Particles, TheQualityScalesCountsAndDropsMinorEmittersAtItsLowest) {
    struct Case {
        int quality;
        bool minor;
        int of_forty;
    };
    // Levels 2, 1 and 0 keep all, half and a quarter of the 40. The minor flag matters only at
    // level 0; at level 1 a minor emitter still gets its half.
    const Case cases[] = {{2, false, 40}, {1, false, 20}, {0, false, 10}, {0, true, 0}, {1, true, 20}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ParticleEmitter::set_quality(c.quality));
        ParticleEmitter& pool = emitter("Effects/Blood");
        // The same emitter serves each case, so the particles of the case before must go first.
        pool.clear();
        pool.minor = c.minor;
        pool.burst(40);
        EXPECT_EQ(pool.live(), c.of_forty) << "quality " << c.quality << (c.minor ? ", minor" : "");
    }
    // Many single particles asked for in turn by two callers (two wheels): each keeps its share.
    ASSERT_TRUE(ParticleEmitter::set_quality(0));
    ParticleEmitter& dust = emitter("Effects/Dust");
    dust.speed = {0, 0};
    // 400 single requests at a quarter should leave about 100. Simply keeping each fourth request
    // would give every particle to the second caller, since the two alternate; the balance check
    // below rules that out.
    for (int i = 0; i < 200; ++i) {
        dust.emit_at(1, {-1, 0, 0}, {0, 1, 0});
        dust.emit_at(1, {1, 0, 0}, {0, 1, 0});
    }
    int left = 0;
    for (const ParticleEmitter::Particle& p : dust.particles()) left += p.position.x < 0.0f;
    EXPECT_NEAR(dust.live(), 100, 30);
    EXPECT_NEAR(left, dust.live() - left, 30) << "neither caller is favoured";
    ASSERT_TRUE(ParticleEmitter::set_quality(1));
    EXPECT_FALSE(ParticleEmitter::set_quality(3));
    EXPECT_FALSE(ParticleEmitter::set_quality(-1));
    EXPECT_EQ(ParticleEmitter::quality(), 1) << "a refused level changes nothing";
    // The quality is shared by all emitters, and making a game sets it back, so a level chosen in
    // one test does not reach the next. dust refers into the game replaced here and must not be
    // used afterwards.
    game_ = make_game(1);
    EXPECT_EQ(ParticleEmitter::quality(), 2) << "every game starts at the highest";
}

TEST_F(Particles, ABadStepDoesNothing) {
    ParticleEmitter& pool = emitter("Pool");
    pool.burst(2);
    const glm::vec3 before = pool.particles().front().position;
    // Calls step directly to get past the frame loop. A NaN step carried into the motion would
    // also fail the position check, because NaN equals nothing.
    for (float dt : {0.0f, -1.0f, NAN, INFINITY}) pool.step(dt);
    EXPECT_EQ(pool.live(), 2);
    EXPECT_EQ(pool.particles().front().position, before);
}

TEST_F(Particles, TheyReplayFromTheSeedAndNeverDrawFromTheGamesNumbers) {
    ParticleEmitter& pool = emitter("Effects/Chips");
    pool.spread = 90.0f;
    pool.speed = {1, 5};
    pool.lifetime = {1, 3};
    // Taken before the burst: the game's generator must be in the same state after emitting and
    // stepping, or visual effects would shift the random numbers that the rest of the game draws.
    const std::uint64_t game_state = game_->rng().state();
    pool.burst(20);
    run(0.5f);
    EXPECT_EQ(game_->rng().state(), game_state);

    // A second game on the same seed needs the same field changes and as many frames: 30, which is
    // run(0.5f). run itself steps only game_, hence the loop of its own.
    auto again = make_game(1);
    ParticleEmitter& twin = test::component_at<ParticleEmitter>(again->scenes(), "Effects/Chips");
    twin.spread = 90.0f;
    twin.speed = {1, 5};
    twin.lifetime = {1, 3};
    twin.burst(20);
    for (int i = 0; i < 30; ++i) again->frame(frame);
    // ASSERT, because the loop below indexes both pools by one count.
    ASSERT_EQ(twin.live(), pool.live());
    for (int i = 0; i < pool.live(); ++i)
        EXPECT_EQ(twin.particles()[static_cast<std::size_t>(i)].position, pool.particles()[static_cast<std::size_t>(i)].position);
    EXPECT_NE(pool.particles()[0].position, pool.particles()[1].position) << "each particle draws its own numbers";
}

TEST_F(Particles, AHitShowsTheEffectOfTheSurfaceHitOrTheFallbackOrNothingOnADisabledMarker) {
    ParticleEmitter& blood = emitter("Effects/Blood");
    ParticleEmitter& chips = emitter("Effects/Chips");
    ImpactEffects::show(entity("Creature/Arm"), {20, 1, 0}, {0, 0, -1});
    EXPECT_EQ(blood.live(), 12) << "the nearest marked ancestor's surface";
    EXPECT_EQ(chips.live(), 0);
    ImpactEffects::show(entity("Rock"), {-20, 1, 0}, {0, 1, 0});
    EXPECT_EQ(chips.live(), 12) << "no marker: the fallback";
    // A disabled marker is still found and ends the search, so the hit shows neither the
    // creature's effect nor the fallback. No frame runs in this test, so both counts stay at 12.
    entity("Creature").get_component<SurfaceType>()->set_enabled(false);
    ImpactEffects::show(entity("Creature/Arm"), {20, 1, 0}, {0, 0, -1});
    EXPECT_EQ(blood.live(), 12) << "a dead body shows nothing";
    EXPECT_EQ(chips.live(), 12);
}

TEST_F(Particles, AnExplosionFeedsTheScenesEmittersAndGoesWithoutThem) {
    ExplosionEffects::show({3, 0, 3});
    EXPECT_EQ(emitter("Effects/Fire").live(), 30);
    EXPECT_EQ(emitter("Effects/Smoke").live(), 10);
    EXPECT_NEAR(emitter("Effects/Fire").particles().front().position.x, 3.0f, 1.5f);
    // No count is checked from here on; the two calls below pass by returning normally without the
    // emitters.
    game_->scenes().remove(entity("Effects"));
    game_->frame(frame);
    ExplosionEffects::show({3, 0, 3});  // no scene effects: nothing, and no fault
    ImpactEffects::show(entity("Rock"), {-20, 1, 0}, {0, 1, 0});
}

TEST_F(Particles, ABodyFallingIntoWaterSplashes) {
    ParticleEmitter& splash = emitter("Effects/Splash");
    run(0.2f);
    EXPECT_EQ(splash.live(), 0) << "above the water";
    run(1.2f);
    EXPECT_GE(splash.live(), 20) << "the stone fell in";
    EXPECT_NEAR(splash.particles().front().position.y, 1.05f, 1.0f) << "at the surface";
}

TEST_F(Particles, AVehicleRollingOnTheGroundThrowsDustAndStoppedHardSparks) {
    ParticleEmitter& dust = emitter("Effects/Dust");
    ParticleEmitter& sparks = emitter("Effects/Sparks");
    run(0.5f);
    EXPECT_EQ(dust.live(), 0) << "standing still";
    // 12 m/s covers at most about 6 m in the first half second, short of the wall. The further
    // second brings the possible distance to 18 m, enough to strike it.
    test::component_at<Body>(game_->scenes(), "Car").set_velocity({0, 0, 12});
    run(0.5f);
    EXPECT_GT(dust.live(), 0) << "rolling";
    EXPECT_EQ(sparks.live(), 0) << "rolling freely loses no speed at a stroke";
    run(1.0f);  // into the wall 15 m ahead
    EXPECT_GT(sparks.live(), 0);
    EXPECT_GT(sparks.particles().front().position.z, -3.0f) << "at the front, where it struck";
}

TEST(ParticleFields, BadValuesAreSceneErrors) {
    namespace fs = std::filesystem;
    struct Case {
        // A JSON fragment pasted into the component's fields. It breaks a single rule, so exactly
        // one error is expected, and pointer names the field where it must be reported.
        const char* fields;
        const char* pointer;
    };
    const Case cases[] = {
        {R"("capacity": 0)", "capacity"},           {R"("capacity": 5000)", "capacity"},
        {R"("lifetime": [0, 1])", "lifetime"},      {R"("lifetime": [2, 1])", "lifetime"},
        {R"("speed": [3, 1])", "speed"},            {R"("spread": 190)", "spread"},
        {R"("rate": -1)", "rate"},                  {R"("size": [-1, 1])", "size"},
        {R"("drag": -0.5)", "drag"},                {R"("burst_on_enable": -2)", "burst_on_enable"},
    };
    const fs::path dir = fs::path(testing::TempDir()) / "particle_fields";
    fs::create_directories(dir);
    std::ofstream(dir / "build.json") << R"({ "scenes": ["a.json"] })";
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, so the scene is fully on disk
        // before load reads it. Each case overwrites the same a.json, while build.json stays.
        std::ofstream(dir / "a.json") << R"({ "entities": [ { "name": "A", "components": [ { "type": "ParticleEmitter", "fields": { )"
                                      << c.fields << " } } ] } ] }";
        std::vector<SceneError> errors;
        auto library = SceneLibrary::load(dir, game_registry(), errors);
        // Guards errors[0] below; in the test body a failure here also ends the remaining cases.
        ASSERT_EQ(errors.size(), 1u) << c.fields;
        EXPECT_EQ(errors[0].pointer, std::string("/entities/0/components/0/fields/") + c.pointer) << c.fields;
    }
}

}  // namespace
}  // namespace rb
