// The bars kit's floating bar: one instance per spawner, turned every frame to face the camera
// that draws the frame, whichever way its creature stands or turns.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <glm/gtc/quaternion.hpp>

#include "engine/game.h"
#include "engine/render/camera.h"
#include "kits/bars/bar_spawner.h"
#include "support/scene_lookup.h"
#include "support/shared_scenes.h"

namespace rb {
namespace {

class FloatingBar : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared().read(TEST_DATA_DIR "/bars"); }
    static void TearDownTestSuite() { shared().reset(); }
    static test::SharedScenes& shared() {
        static test::SharedScenes scenes;
        return scenes;
    }
    void SetUp() override {
        GameOptions options;
        options.log_sink = [](LogLevel, std::string_view) {};
        game_ = std::make_unique<Game>(game_registry(), shared().library(), shared().settings(), std::move(options));
        ASSERT_TRUE(game_->scenes().open_now(0));
    }
    Entity& entity(std::string_view path) { return test::entity_at(game_->scenes(), path); }
    Entity& bar_of(std::string_view path) {
        Entity* bar = test::component_at<BarSpawner>(game_->scenes(), path).instance();
        if (!bar) throw std::logic_error("no bar instance");
        return *bar;
    }
    void frame() { game_->frame(1.0f / 60.0f); }

    // The same orientation: forward and up agree (q and -q are one rotation).
    static void expect_same_rotation(const glm::quat& a, const glm::quat& b, const char* what) {
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << what;
    }

    std::unique_ptr<Game> game_;
};

TEST_F(FloatingBar, EveryBarTakesTheRotationOfTheHighestDepthCamera) {
    frame();
    const glm::quat high = entity("High").transform().rotation();
    for (const char* creature : {"Walker", "Runner"}) {
        Entity& bar = bar_of(creature);
        expect_same_rotation(bar.transform().rotation(), high, creature);
        // The bar's face (its -z side) looks back at the camera.
        const glm::vec3 to_camera = entity("High").transform().position() - bar.transform().position();
        EXPECT_LT(glm::dot(bar.transform().forward(), to_camera), 0.0f) << creature;
        // Still floating where the spawner put it.
        EXPECT_EQ(bar.transform().local_position(), glm::vec3(0.0f, 2.2f, 0.0f)) << creature;
    }
}

TEST_F(FloatingBar, FollowsTurningCreaturesAndMovingOrChangingCameras) {
    frame();
    entity("Walker").transform().set_euler_angles({0.0f, -60.0f, 0.0f});
    entity("High").transform().set_euler_angles({35.0f, 170.0f, 0.0f});
    frame();
    expect_same_rotation(bar_of("Walker").transform().rotation(), entity("High").transform().rotation(),
                         "the creature and the camera turned");
    // The highest camera goes: from the next frame the bars face the one left.
    entity("High").get_component<Camera>()->set_enabled(false);
    frame();
    expect_same_rotation(bar_of("Walker").transform().rotation(), entity("Low").transform().rotation(), "Walker");
    expect_same_rotation(bar_of("Runner").transform().rotation(), entity("Low").transform().rotation(), "Runner");
}

TEST_F(FloatingBar, WithoutACameraTheBarKeepsItsRotation) {
    frame();
    entity("High").set_active(false);
    entity("Low").set_active(false);
    const glm::quat before = bar_of("Walker").transform().rotation();
    frame();
    expect_same_rotation(bar_of("Walker").transform().rotation(), before, "no camera");
}

}  // namespace
}  // namespace rb
