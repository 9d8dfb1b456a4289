// The vehicle kit on flat ground: the motor drives it forward, the controls entity gates its
// input, brakes stop it and reverse it, steering turns it; the hold buttons feed the axes; the
// follow camera sits behind and above.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/body.h"
#include "engine/ui/hold_button.h"
#include "kits/vehicle/vehicle.h"
#include "support/scene_lookup.h"
#include "support/temp_dir.h"
#include "support/shared_scenes.h"

namespace {

// Drives a car through the real game loop and checks where it ends up. The fixture opens scene 0
// in a fresh Game for each test, lets the car settle and records that position; a test then sets
// axes or presses buttons, runs fixed-length frames and compares position, speed or heading with
// the settled state. Input has to be set before the frames that should feel it. The table-driven
// suite at the end runs no frames: it writes a broken scene to a temporary folder, loads it and
// checks the one error reported.
constexpr float frame_time = 1.0f / 60.0f;

class VehicleTest : public ::testing::Test {
protected:
    // The scene data is read once for the suite and shared through a static member, while each
    // test builds its own Game from it.
    static void SetUpTestSuite() { scenes_.read(TEST_DATA_DIR "/physics/drive"); }
    static void TearDownTestSuite() { scenes_.reset(); }

    void SetUp() override {
        rb::GameOptions options;
        options.log_sink = [](rb::LogLevel, std::string_view) {};
        game_ = std::make_unique<rb::Game>(rb::game_registry(), scenes_.library(), scenes_.settings(), std::move(options));
        ASSERT_TRUE(game_->scenes().open_now(0));
        // Must come before start_ is taken, or the drop onto the wheels would count as movement in
        // moved().
        run(1.0f);  // settles on its wheels
        start_ = car().transform().position();
    }
    void run(float seconds) {
        // Adding 0.5 rounds to the nearest frame count, so float error cannot lose a frame: 0.2 s
        // gives 12 frames and 3 s gives 180.
        for (int i = 0; i < static_cast<int>(seconds / frame_time + 0.5f); ++i) game_->frame(frame_time);
    }
    rb::Entity& entity(std::string_view path) { return rb::test::entity_at(game_->scenes(), path); }
    rb::Entity& car() { return entity("Car"); }
    rb::HoldButton& button(std::string_view name) {
        return rb::test::component_at<rb::HoldButton>(game_->scenes(), "Controls/" + std::string(name));
    }
    glm::vec3 moved() const { return game_->scenes().find("Car")->transform().position() - start_; }

    static inline rb::test::SharedScenes scenes_;
    std::unique_ptr<rb::Game> game_;
    glm::vec3 start_{0.0f};
};

TEST_F(VehicleTest, RestsOnItsWheelsAboveTheGround) {
    // Chassis centre: ground + radius + compressed suspension + attachment height.
    EXPECT_GT(start_.y, 0.5f);
    EXPECT_LT(start_.y, 1.2f);
    run(1.0f);
    // The length covers all three axes, so sinking or bouncing fails this as well as rolling away.
    EXPECT_LT(glm::length(moved()), 0.01f);
}

TEST_F(VehicleTest, ItsFirstStepReadsWheelsThatHaveNotCastTheirRaysYet) {
    // Before its first step a new rig's wheels have met no ground: they hold their tyres at rest
    // with full grip, instead of reading whatever was left in the wheels' ray results.
    rb::GameOptions options;
    options.log_sink = [](rb::LogLevel, std::string_view) {};
    // Replaces the settled game from SetUp with one that has run no frames. start_ still belongs
    // to the old game, so moved() means nothing in this test.
    game_ = std::make_unique<rb::Game>(rb::game_registry(), scenes_.library(), scenes_.settings(), std::move(options));
    ASSERT_TRUE(game_->scenes().open_now(0));
    game_->frame(frame_time);
    const rb::Vehicle& vehicle = rb::test::component_at<rb::Vehicle>(game_->scenes(), "Car");
    EXPECT_EQ(vehicle.slip(), 0.0f);
    const rb::Body& body = rb::test::component_at<rb::Body>(game_->scenes(), "Car");
    EXPECT_LT(glm::length(body.get_angular_velocity()), 0.5f);
    EXPECT_TRUE(std::isfinite(car().transform().position().y));
}

TEST_F(VehicleTest, FullThrottleOnFlatGroundMovesForwardMoreThanTenMetresInThreeSeconds) {
    game_->input().set_axis("Vertical", 1);
    run(3.0f);
    EXPECT_GT(moved().z, 10.0f);
    EXPECT_NEAR(moved().x, 0.0f, 0.5f);
    EXPECT_GT(rb::test::component_at<rb::Vehicle>(game_->scenes(), "Car").forward_speed(), 5.0f);
}

TEST_F(VehicleTest, WithTheControlsHiddenItDoesNotMove) {
    // The axis is still set to full below, so a car that stays put shows the input being gated
    // rather than absent.
    entity("Controls").set_active(false);
    game_->input().set_axis("Vertical", 1);
    run(3.0f);
    EXPECT_LT(glm::length(moved()), 0.05f);
}

TEST_F(VehicleTest, BrakeStopsItThenReverses) {
    game_->input().set_axis("Vertical", 1);
    run(2.0f);
    game_->input().set_axis("Vertical", -1);
    // Twelve frames are few enough that the car is still rolling forward when its speed is read.
    run(0.2f);
    const float rolling = rb::test::component_at<rb::Vehicle>(game_->scenes(), "Car").forward_speed();
    EXPECT_GT(rolling, 0.0f);  // still braking, not yet reversing
    run(4.0f);
    EXPECT_LT(rb::test::component_at<rb::Vehicle>(game_->scenes(), "Car").forward_speed(), -0.5f);
}

TEST_F(VehicleTest, HoldButtonsDriveTheAxesAndReleaseGivesTheKeyboardBack) {
    // A keyboard value that is neither 0 nor 1 lets the check after release tell a restored axis
    // from one reset to zero.
    game_->input().set_axis("Horizontal", 0.25f);
    button("Throttle").press();
    button("Right").press();
    EXPECT_EQ(game_->input().axis("Vertical"), 1.0f);
    EXPECT_EQ(game_->input().axis("Horizontal"), 1.0f);
    run(2.0f);
    EXPECT_GT(moved().x, 1.0f);  // steered right (+x) while driving forward
    // On level ground 0.3 means the car has turned more than about 17 degrees from +z.
    EXPECT_GT(car().transform().forward().x, 0.3f);
    // The front wheel models follow the steered wheels.
    const glm::vec3 wheel = entity("Car/WheelFL").transform().position();
    // The expected point is given in the car's own space and transformed, so it holds after the
    // car has turned.
    EXPECT_LT(glm::length(wheel - car().transform().transform_point({-0.8f, -0.5f, 1.4f})), 0.4f);
    button("Right").release();
    EXPECT_EQ(game_->input().axis("Horizontal"), 0.25f);
    // Switching the controls off lets go of a held button.
    entity("Controls").set_active(false);
    EXPECT_FALSE(button("Throttle").held());
    // This test never set Vertical itself, so with the button let go the axis falls back to 0.
    EXPECT_EQ(game_->input().axis("Vertical"), 0.0f);
    button("Throttle").press();  // not shown: cannot be pressed
    EXPECT_FALSE(button("Throttle").held());
}

TEST_F(VehicleTest, FollowCameraSitsBehindAndAboveLookingAtTheTarget) {
    const rb::Transform& cam = entity("Camera").transform();
    const glm::vec3 c = car().transform().position();
    EXPECT_NEAR(cam.position().y, c.y + 2.5f, 0.05f);
    // The car has not turned since the start and faces +z, so behind it is simply a smaller z.
    EXPECT_NEAR(cam.position().z, c.z - 6.0f, 0.1f);
    // Both vectors have unit length, so 0.999 allows the aim to be off by about 2.5 degrees.
    EXPECT_GT(glm::dot(cam.forward(), glm::normalize(c - cam.position())), 0.999f);
}

// One broken scene: components is a JSON array pasted into the scene text, pointer must match the
// error's location exactly, and says need only occur within its message.
struct BadVehicle {
    const char* components;
    const char* pointer;
    const char* says;
};

class VehicleSceneErrors : public ::testing::TestWithParam<BadVehicle> {};

TEST_P(VehicleSceneErrors, AreFoundWhenTheSceneIsRead) {
    namespace fs = std::filesystem;
    const BadVehicle& c = GetParam();
    const rb::test::TempDir temp("rb_vehicle");
    ASSERT_TRUE(temp.ok());
    const fs::path& dir = temp.path();
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before the load below reads it.
    std::ofstream(dir / "build.json") << R"({ "scenes": ["car.json"] })";
    std::ofstream(dir / "car.json") << R"({ "entities": [ { "name": "Car", "components": )" << c.components << " } ] }";
    std::vector<rb::SceneError> errors;
    rb::SceneLibrary::load(dir, rb::game_registry(), errors);
    // The message is built only on failure; a list that is then not empty holds at least two
    // errors, so errors[1] exists.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "no error" : errors[1].text());
    EXPECT_EQ(errors[0].pointer, c.pointer);
    EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].message;
}

// The number in each pointer is the Vehicle's zero-based place in its components array: 1 when it
// is listed second, 2 when third. Errors about a single field add /fields/ and the field's name.
INSTANTIATE_TEST_SUITE_P(
    Table, VehicleSceneErrors,
    ::testing::Values(BadVehicle{R"([ { "type": "BoxCollider" }, { "type": "Vehicle" } ])", "/entities/0/components/1", "needs a Body"},
                      BadVehicle{R"([ { "type": "Body" }, { "type": "SphereCollider", "fields": { "trigger": true } }, { "type": "Vehicle" } ])",
                                 "/entities/0/components/2", "solid collider"},
                      BadVehicle{R"([ { "type": "Body" }, { "type": "BoxCollider" }, { "type": "Vehicle", "fields": { "wheel_radius": 0 } } ])",
                                 "/entities/0/components/2/fields/wheel_radius", "above 0"},
                      BadVehicle{R"([ { "type": "Body" }, { "type": "BoxCollider" }, { "type": "Vehicle", "fields": { "wheel_models": [ { "ref": "Car" } ] } } ])",
                                 "/entities/0/components/2/fields/wheel_models", "more wheel models"}));

}  // namespace
