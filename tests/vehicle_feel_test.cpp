// How the game's own vehicles drive, each taken from the play scene's templates and put on a
// flat plain: a car reaches 100 km/h from rest in a few seconds and tops out near its max_speed
// through its gears; braking dips the nose and stops it, then reverses it no faster than its
// reverse speed; a hard turn at speed slides the tyres without tipping the car over.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/entity.h"
#include "engine/game.h"
#include "kits/vehicle/vehicle.h"
#include "support/scene_lookup.h"
#include "support/shared_scenes.h"
#include "support/temp_dir.h"

namespace {

constexpr float frame_time = 1.0f / 60.0f;
constexpr float kmh = 1.0f / 3.6f;  // [m/s] in one km/h

// The play scene's template `name`, alone on a plain of 4 km square.
// A template's name, and the most seconds it may take from rest to 100 km/h on full throttle
// (the cars a few; the van and the truck, heavy and slow by design, more).
struct Feel {
    const char* name;
    float to_100;
};

void PrintTo(const Feel& f, std::ostream* os) { *os << f.name; }

class VehicleFeel : public ::testing::TestWithParam<Feel> {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.ok());
        nlohmann::json play;
        std::ifstream(ROADBOUND_SCENES_DIR "/play.json") >> play;
        ASSERT_TRUE(play["templates"].contains(GetParam().name)) << GetParam().name;
        nlohmann::json scene;
        scene["templates"][GetParam().name] = play["templates"][GetParam().name];
        scene["entities"] = nlohmann::json::array(
            {{{"name", "Ground"},
              {"position", {0, -0.5, 0}},
              {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {4000, 1, 4000}}}}}}}},
             {{"name", "Car"}, {"template", GetParam().name}, {"position", {0, 0.2, -1500}}}});
        // The clips and models the templates name are the game's own.
        for (const char* folder : {"sounds", "models", "textures"})
            if (std::filesystem::exists(std::filesystem::path(ROADBOUND_SCENES_DIR) / folder))
                std::filesystem::copy(std::filesystem::path(ROADBOUND_SCENES_DIR) / folder, temp_.path() / folder,
                                      std::filesystem::copy_options::recursive);
        std::ofstream(temp_.file("build.json")) << R"({ "scenes": ["flat.json"] })";
        std::ofstream(temp_.file("flat.json")) << scene.dump();
        scenes_.read(temp_.path().c_str());
        rb::GameOptions options;
        options.log_sink = [](rb::LogLevel, std::string_view) {};
        game_ = std::make_unique<rb::Game>(rb::game_registry(), scenes_.library(), scenes_.settings(), std::move(options));
        ASSERT_TRUE(game_->scenes().open_now(0));
        run(1.5f);  // settles on its wheels
    }
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / frame_time + 0.5f); ++i) frame();
    }
    void frame() {
        game_->frame(frame_time);
        const rb::Transform& t = car().transform();
        lowest_up_ = std::min(lowest_up_, t.up().y);
        // Nose down: the forward axis below the horizon.
        most_dip_ = std::max(most_dip_, std::asin(std::clamp(-t.forward().y, -1.0f, 1.0f)) * 57.2958f);
        most_slip_ = std::max(most_slip_, vehicle().slip());
    }
    rb::Entity& car() { return rb::test::entity_at(game_->scenes(), "Car"); }
    rb::Vehicle& vehicle() { return rb::test::component_at<rb::Vehicle>(game_->scenes(), "Car"); }
    // [s] of full throttle from here until the car goes `target` m/s, or -1 within `limit` s.
    float time_to(float target, float limit) {
        game_->input().set_axis("Vertical", 1);
        for (float t = 0; t < limit; t += frame_time) {
            if (vehicle().forward_speed() >= target) return t;
            frame();
        }
        return -1;
    }

    void TearDown() override {
        game_.reset();
        scenes_.reset();
    }

    rb::test::TempDir temp_{"rb_feel"};
    rb::test::SharedScenes scenes_;
    std::unique_ptr<rb::Game> game_;
    float lowest_up_ = 1.0f;
    float most_dip_ = 0.0f;
    float most_slip_ = 0.0f;
};

TEST_P(VehicleFeel, ReachesAHundredInAFewSecondsAndTopsOutThroughItsGears) {
    const float to_100 = time_to(100 * kmh, 20);
    std::printf("%s: 0-100 km/h in %.2f s\n", GetParam().name, to_100);
    EXPECT_GT(to_100, 2.0f);
    EXPECT_LT(to_100, GetParam().to_100);
    run(25);
    const float top = vehicle().forward_speed();
    std::printf("%s: top speed %.1f km/h of max_speed %.1f, gear %d\n", GetParam().name, top * 3.6f, vehicle().max_speed * 3.6f,
                vehicle().gear());
    EXPECT_GT(top, vehicle().max_speed * 0.85f);
    EXPECT_LT(top, vehicle().max_speed + 1.0f);
    EXPECT_EQ(vehicle().gear(), static_cast<int>(vehicle().gears.size()));
    EXPECT_GT(vehicle().revs(), 0.8f);
    EXPECT_NEAR(car().transform().position().x, 0.0f, 1.0f);  // straight on
}

TEST_P(VehicleFeel, BrakingFromAHundredDipsTheNoseAndStopsIt) {
    ASSERT_GT(time_to(100 * kmh, 15), 0.0f);
    most_dip_ = 0;
    const float from = car().transform().position().z;
    game_->input().set_axis("Vertical", -1);
    float t = 0;
    while (vehicle().forward_speed() > 0.5f && t < 10) {
        frame();
        t += frame_time;
    }
    const float distance = car().transform().position().z - from;
    std::printf("%s: 100-0 km/h in %.2f s over %.1f m, nose down %.2f degrees\n", GetParam().name, t, distance, most_dip_);
    EXPECT_LT(t, 5.0f);
    EXPECT_LT(distance, 70.0f);
    EXPECT_GT(most_dip_, 0.4f);
    EXPECT_GT(lowest_up_, 0.9f);
    // Held on, the brake reverses it, up to its reverse speed and no faster.
    run(8);
    EXPECT_NEAR(vehicle().forward_speed(), -vehicle().reverse_speed, 0.5f);
}

TEST_P(VehicleFeel, AHardTurnAtSpeedSlidesTheTyresButKeepsItOnItsWheels) {
    ASSERT_GT(time_to(80 * kmh, 15), 0.0f);
    most_slip_ = 0;
    game_->input().set_axis("Horizontal", 1);
    run(3);
    std::printf("%s: full lock at 80 km/h: slide %.2f, lowest up %.2f\n", GetParam().name, most_slip_, lowest_up_);
    EXPECT_GT(most_slip_, 0.05f);        // the tyres gave
    EXPECT_GT(lowest_up_, 0.8f);         // not tipped over
    EXPECT_GT(car().transform().up().y, 0.95f);
    // Let go: the tyres hold again.
    game_->input().set_axis("Horizontal", 0);
    game_->input().set_axis("Vertical", 0);
    run(3);
    EXPECT_LT(vehicle().slip(), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(PlayScene, VehicleFeel,
                         ::testing::Values(Feel{"Vehicle", 6}, Feel{"Hatchback", 6.5f}, Feel{"Pickup", 7}, Feel{"Suv", 7},
                                           Feel{"SportsCar", 5}, Feel{"Van", 9}, Feel{"Jeep", 7}, Feel{"Taxi", 6.5f},
                                           Feel{"Police", 5.5f}, Feel{"Truck", 14}, Feel{"MuscleCar", 5}),
                         [](const ::testing::TestParamInfo<Feel>& info) { return std::string(info.param.name); });

}  // namespace
