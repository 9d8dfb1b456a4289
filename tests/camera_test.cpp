// The chase camera and the poses things are drawn at between physics steps: the springs settle
// alike at any frame rate, a wall between the target and the camera pulls it in (the target's
// own colliders do not), it leads into turns, widens its view with speed and lands at once on a
// new target; a body moving evenly is drawn exactly where it was one step ago, its parts with it,
// and the camera following it is drawn moving as evenly, whatever the frames' lengths.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/body.h"
#include "engine/render/camera.h"
#include "engine/render/drawn_poses.h"
#include "kits/vehicle/follow_camera.h"
#include "support/scene_lookup.h"
#include "support/shared_scenes.h"

namespace {

enum SceneIndex { follow_scene = 0, wall_scene = 1, moving_scene = 2 };

class CameraTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scenes_.read(TEST_DATA_DIR "/camera"); }
    static void TearDownTestSuite() { scenes_.reset(); }

    void open(int scene) {
        rb::GameOptions options;
        options.log_sink = [](rb::LogLevel, std::string_view) {};
        game_ = std::make_unique<rb::Game>(rb::game_registry(), scenes_.library(), scenes_.settings(), std::move(options));
        ASSERT_TRUE(game_->scenes().open_now(scene));
    }
    rb::Entity& entity(std::string_view path) { return rb::test::entity_at(game_->scenes(), path); }
    rb::FollowCamera& follow() { return rb::test::component_at<rb::FollowCamera>(game_->scenes(), "Camera"); }
    const rb::Transform& camera() { return entity("Camera").transform(); }
    glm::vec3 drawn(std::string_view path) { return game_->drawn_poses().pose(entity(path).transform()).position; }
    void run(float seconds, float dt) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) game_->frame(dt);
    }

    static inline rb::test::SharedScenes scenes_;
    std::unique_ptr<rb::Game> game_;
};

// The target stands for half a second, drives off along +z at 10 m/s for 2 s and stops; its
// place is set for the end of every frame, so each rate sees the same path. Where the camera stands and looks at the same
// moments must agree between 30, 60 and 144 frames a second.
TEST_F(CameraTest, SpringsSettleAlikeAtAnyFrameRate) {
    struct Sample {
        glm::vec3 position, forward;
    };
    const float times[] = {1.0f, 1.5f, 2.5f, 3.0f, 4.5f};
    std::vector<std::vector<Sample>> runs;
    for (const float rate : {30.0f, 60.0f, 144.0f}) {
        open(follow_scene);
        rb::Transform& target = entity("Target").transform();
        const float dt = 1.0f / rate;
        std::vector<Sample> samples;
        int frame = 0;
        for (const float until : times) {
            for (; frame < static_cast<int>(std::lround(until * rate)); ++frame) {
                const float end = static_cast<float>(frame + 1) * dt;
                target.set_position({0.0f, 0.0f, 10.0f * std::clamp(end - 0.5f, 0.0f, 2.0f)});
                game_->frame(dt);
            }
            samples.push_back({camera().position(), camera().forward()});
        }
        runs.push_back(samples);
    }
    for (std::size_t r = 1; r < runs.size(); ++r)
        for (std::size_t i = 0; i < std::size(times); ++i) {
            SCOPED_TRACE("rate " + std::to_string(r) + ", t = " + std::to_string(times[i]));
            EXPECT_LT(glm::length(runs[r][i].position - runs[0][i].position), 0.01f);
            EXPECT_GT(glm::dot(runs[r][i].forward, runs[0][i].forward), 0.99999f);
        }
    // It has weight: moving evenly it trails by its distance and 0.1 s of travel (1 m), and
    // it catches up once the target stops (6 m behind, 2.5 m above).
    EXPECT_NEAR(runs[0][2].position.z, 20.0f - 7.0f, 0.02f);
    EXPECT_NEAR(runs[0][4].position.z, 20.0f - 6.0f, 0.05f);
    EXPECT_NEAR(runs[0][4].position.y, 2.5f, 0.05f);
}

TEST_F(CameraTest, WallBetweenTargetAndCameraPullsItInAtOnceAndItEasesOutSlowly) {
    open(wall_scene);
    game_->frame(1.0f / 60.0f);
    // The wall's near face is at z = -3.75; the target's own tail at z = -2 is passed through.
    const float held = camera().position().z;
    EXPECT_GT(held, -3.75f + 0.2f);
    EXPECT_LT(held, -2.5f);
    run(1.0f, 1.0f / 60.0f);
    EXPECT_NEAR(camera().position().z, held, 1e-4f);
    entity("Wall").set_active(false);
    run(0.2f, 1.0f / 60.0f);
    const float easing = camera().position().z;
    EXPECT_LT(easing, held - 0.05f);  // moving out...
    EXPECT_GT(easing, -5.5f);         // ...but not at once
    run(6.0f, 1.0f / 60.0f);
    EXPECT_NEAR(camera().position().z, -6.0f, 0.02f);
    // Back in at once when the wall returns.
    entity("Wall").set_active(true);
    game_->frame(1.0f / 60.0f);
    EXPECT_NEAR(camera().position().z, held, 0.01f);
}

// Frames of 30 ms against steps of 20 ms leave every share of a step in turn. The body moves
// evenly (no gravity, no drag), so where it stood one step before the frame's end is known.
TEST_F(CameraTest, BodyMovingEvenlyIsDrawnExactlyOneStepBehindWithItsParts) {
    open(moving_scene);
    const float dt = 0.03f;
    const glm::vec3 velocity(3.0f, 0.0f, 1.0f);
    const float yaw_rate = glm::radians(90.0f);
    const glm::vec3 start = entity("Mover").transform().position();
    std::vector<float> fractions;
    for (int frame = 1; frame <= 12; ++frame) {
        game_->frame(dt);
        const float since = static_cast<float>(game_->clock().time()) - rb::Clock::fixed_step;
        SCOPED_TRACE("frame " + std::to_string(frame));
        fractions.push_back(game_->drawn_poses().fraction());
        const rb::DrawnPoses::Pose body = game_->drawn_poses().pose(entity("Mover").transform());
        EXPECT_LT(glm::length(body.position - (start + velocity * since)), 1e-4f);
        const glm::quat turned = glm::angleAxis(yaw_rate * since, glm::vec3(0, 1, 0));
        EXPECT_GT(std::fabs(glm::dot(body.rotation, turned)), 1.0f - 1e-6f);
        // The part one metre to its right rides with it.
        EXPECT_LT(glm::length(drawn("Mover/Part") - (body.position + turned * glm::vec3(1, 0, 0))), 1e-4f);
    }
    // Half a step was left after the first frame; every share lies within one step.
    EXPECT_NEAR(fractions[0], 0.5f, 1e-3f);
    for (const float f : fractions) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
    // Moved in code, it is drawn where it was put: a teleport lands at once.
    entity("Mover").transform().set_position({100.0f, 0.0f, 0.0f});
    EXPECT_EQ(drawn("Mover"), glm::vec3(100.0f, 0.0f, 0.0f));
}

// At 60 frames a second against 50 steps, the camera's own transform (game state) jumps with
// the steps, but the camera is drawn from the drawn target: evenly, by the same offset.
TEST_F(CameraTest, CameraFollowingABodyIsDrawnMovingEvenly) {
    open(moving_scene);
    entity("Mover").get_component<rb::Body>()->set_angular_velocity(glm::vec3(0.0f));
    const float dt = 1.0f / 60.0f;
    run(0.5f, dt);
    glm::vec3 last_drawn = drawn("Camera"), last_state = camera().position();
    float least_state = 1e9f, most_state = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        game_->frame(dt);
        const glm::vec3 now_drawn = drawn("Camera"), now_state = camera().position();
        EXPECT_NEAR(glm::length(now_drawn - last_drawn), glm::length(glm::vec3(3, 0, 1)) * dt, 1e-4f) << "frame " << frame;
        EXPECT_LT(glm::length((drawn("Mover") - now_drawn) - (entity("Mover").transform().position() - now_state)), 1e-4f);
        least_state = std::min(least_state, glm::length(now_state - last_state));
        most_state = std::max(most_state, glm::length(now_state - last_state));
        last_drawn = now_drawn;
        last_state = now_state;
    }
    // The transform itself steps unevenly (frames with no step, frames with one).
    EXPECT_LT(least_state, 1e-6f);
    EXPECT_GT(most_state, 0.05f);
}

struct TurnCase {
    float yaw_degrees_per_second;
    int side;  // where the aim leads: +1 right, -1 left, 0 straight
};

class CameraTurns : public CameraTest, public ::testing::WithParamInterface<TurnCase> {};

// Driving along +z at 5 m/s while turning, the camera aims ahead on the arc.
TEST_P(CameraTurns, AimLeadsIntoTheTurn) {
    open(moving_scene);
    rb::Body& body = *entity("Mover").get_component<rb::Body>();
    body.set_velocity({0.0f, 0.0f, 5.0f});
    body.set_angular_velocity({0.0f, GetParam().yaw_degrees_per_second, 0.0f});
    game_->frame(1.0f / 60.0f);
    const glm::vec3 sideways = camera().forward();
    if (GetParam().side == 0) EXPECT_NEAR(sideways.x, 0.0f, 1e-5f);
    else EXPECT_GT(sideways.x * static_cast<float>(GetParam().side), 0.1f);
    // Never more than turn_lead_max: the aim stays within 3 m of the target.
    EXPECT_LT(std::fabs(sideways.x / sideways.z) * 6.0f, 3.0f + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Yaw, CameraTurns,
                         ::testing::Values(TurnCase{90.0f, 1}, TurnCase{-90.0f, -1}, TurnCase{0.0f, 0}, TurnCase{720.0f, 1}));

TEST_F(CameraTest, FieldOfViewWidensWithSpeedAndNarrowsAtRest) {
    open(moving_scene);
    rb::FollowCamera& f = follow();
    f.fov_fast = 75.0f;
    f.fov_speed = glm::length(glm::vec3(3, 0, 1));  // the body's speed: the full widening
    const rb::Camera& view = rb::test::component_at<rb::Camera>(game_->scenes(), "Camera");
    run(3.0f, 1.0f / 60.0f);
    EXPECT_NEAR(view.fov, 75.0f, 0.1f);
    // Switched off and on at speed, it still knows the scene's view at rest.
    entity("Camera").set_active(false);
    game_->frame(1.0f / 60.0f);
    entity("Camera").set_active(true);
    game_->frame(1.0f / 60.0f);
    entity("Mover").get_component<rb::Body>()->set_velocity(glm::vec3(0.0f));
    run(3.0f, 1.0f / 60.0f);
    EXPECT_NEAR(view.fov, 60.0f, 0.1f);
}

// Every way a camera meets a new view lands at once: the first frame, a new target, a target
// that jumps farther than snap_distance, the camera switched off and on again.
TEST_F(CameraTest, NewViewsLandAtOnce) {
    open(follow_scene);
    const auto behind = [&](std::string_view path) { return entity(path).transform().position() + glm::vec3(0, 2.5f, -6.0f); };
    game_->frame(1.0f / 60.0f);
    EXPECT_LT(glm::length(camera().position() - behind("Target")), 1e-4f);
    follow().target = &entity("Other");
    game_->frame(1.0f / 60.0f);
    EXPECT_LT(glm::length(camera().position() - behind("Other")), 1e-4f);
    entity("Other").transform().set_position({0.0f, 0.0f, 300.0f});
    game_->frame(1.0f / 60.0f);
    EXPECT_LT(glm::length(camera().position() - behind("Other")), 1e-4f);
    // A short move is followed with weight, not at once.
    entity("Other").transform().set_position({0.0f, 0.0f, 310.0f});
    game_->frame(1.0f / 60.0f);
    EXPECT_GT(glm::length(camera().position() - behind("Other")), 5.0f);
    entity("Camera").set_active(false);
    game_->frame(1.0f / 60.0f);
    entity("Camera").set_active(true);
    game_->frame(1.0f / 60.0f);
    EXPECT_LT(glm::length(camera().position() - behind("Other")), 1e-4f);
}

}  // namespace
