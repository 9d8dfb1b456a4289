// The physics world's rules: contact reports (enter, stay, exit, their order and receivers,
// changes made by hooks in the middle of a step's reports), bodies following their entities and
// back, constraints, falling out of the world, raycasts, and the scene errors of bodies and
// colliders. A recorder component appends "Entity.hook Other" to one list.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/body.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_data.h"
#include "engine/registry.h"
#include "engine/scene_file.h"
#include "engine/scenes.h"
#include "engine/settings.h"
#include "support/scene_lookup.h"
#include "support/temp_dir.h"

#ifndef TEST_DATA_DIR
#error "TEST_DATA_DIR must name the tests' data directory"
#endif

namespace {

using rb::Entity;
using Lines = std::vector<std::string>;

constexpr int zone_scene = 0;
constexpr int fall_scene = 1;
constexpr int compound_scene = 2;
constexpr int deep_scene = 3;
constexpr int ray_scene = 4;
constexpr int shapes_scene = 5;
constexpr int drawn_scene = 6;
constexpr int pit_scene = 7;

constexpr float one_step = 0.02f;

Lines& journal() {
    static Lines lines;
    return lines;
}

class Recorder : public rb::Component {
public:
    std::string label;  // told apart from another recorder on the same entity
    // Runs after each recorded report, so a test can act from inside the report pass.
    std::function<void(std::string_view hook, rb::Collider& other)> act;

    void collision_enter(rb::Collider& other) override { note("collision_enter", other); }
    void trigger_enter(rb::Collider& other) override { note("trigger_enter", other); }
    void trigger_stay(rb::Collider& other) override { note("trigger_stay", other); }
    void trigger_exit(rb::Collider& other) override { note("trigger_exit", other); }

    static void describe(rb::Describe<Recorder>& d) { d.field<&Recorder::label>("label"); }

private:
    void note(std::string_view hook, rb::Collider& other) {
        journal().push_back(entity().name() + (label.empty() ? "" : "[" + label + "]") + "." + std::string(hook) + " " +
                            other.entity().name());
        if (act) act(hook, other);
    }
};

class StepCounter : public rb::Component {
public:
    int steps = 0;
    void physics_step() override { ++steps; }
};

const rb::Registry& registry() {
    static const rb::Registry instance = [] {
        rb::Registry r;
        rb::register_engine_types(r);
        r.add<Recorder>("Recorder");
        r.add<StepCounter>("StepCounter");
        return r;
    }();
    return instance;
}

class Physics : public ::testing::Test {
protected:
    void SetUp() override {
        journal().clear();
        std::vector<rb::SceneError> errors;
        library_ = rb::SceneLibrary::load(TEST_DATA_DIR "/physics/contacts", registry(), errors);
        ASSERT_TRUE(errors.empty()) << errors.front().text();
        rb::GameOptions options;
        options.log_sink = [this](rb::LogLevel level, std::string_view line) {
            if (level != rb::LogLevel::info) log_.emplace_back(line);
        };
        game_ = std::make_unique<rb::Game>(registry(), *library_, rb::Settings{}, std::move(options));
    }
    void open(int index) { ASSERT_TRUE(game_->scenes().open_now(index)); }
    Lines frame() {
        journal().clear();
        game_->frame(one_step);
        return journal();
    }
    Lines frames(int n) {
        Lines all;
        for (int i = 0; i < n; ++i) {
            Lines one = frame();
            all.insert(all.end(), one.begin(), one.end());
        }
        return all;
    }
    Entity& entity(std::string_view path) { return rb::test::entity_at(game_->scenes(), path); }
    Recorder& rec(std::string_view path) { return rb::test::component_at<Recorder>(game_->scenes(), path); }
    void move(std::string_view path, glm::vec3 to) { entity(path).transform().set_position(to); }
    rb::PhysicsWorld& physics() { return game_->physics(); }

    Lines log_;
    std::unique_ptr<rb::SceneLibrary> library_;
    std::unique_ptr<rb::Game> game_;
};

// --- triggers: enter, stay, exit, receivers ---

TEST_F(Physics, TriggerEnterStayExitInCreationOrderToEveryComponentDisabledOnesIncluded) {
    open(zone_scene);
    EXPECT_EQ(frame(), Lines{});
    move("Probe", {0, 1, 0});
    // The zone was made first, so its side comes first; its disabled recorder is told too.
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_enter Probe", "Zone[off].trigger_enter Probe", "Probe.trigger_enter Zone"}));
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_stay Probe", "Zone[off].trigger_stay Probe", "Probe.trigger_stay Zone"}));
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_stay Probe", "Zone[off].trigger_stay Probe", "Probe.trigger_stay Zone"}));
    move("Probe", {10, 1, 0});
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_exit Probe", "Zone[off].trigger_exit Probe", "Probe.trigger_exit Zone"}));
    EXPECT_EQ(frame(), Lines{});
}

TEST_F(Physics, ColliderEnteringTheWorldInsideAZoneReportsInItsFirstStep) {
    open(zone_scene);
    entity("Probe").set_active(false);
    move("Probe", {0, 1, 0});
    frame();
    entity("Probe").set_active(true);
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_enter Probe", "Zone[off].trigger_enter Probe", "Probe.trigger_enter Zone"}));
}

TEST_F(Physics, SwitchingOffOrRemovingOneSideTellsTheOtherAtOnce) {
    open(zone_scene);
    move("Probe", {0, 1, 0});
    move("Probe2", {0, 1, 0.5f});
    frame();
    journal().clear();
    entity("Probe").set_active(false);
    EXPECT_EQ(journal(), (Lines{"Zone.trigger_exit Probe", "Zone[off].trigger_exit Probe"}));
    journal().clear();
    game_->scenes().remove(entity("Probe2"));
    EXPECT_EQ(journal(), (Lines{"Zone.trigger_exit Probe2", "Zone[off].trigger_exit Probe2"}));
    // The switched-off probe comes back into the zone; the removed one never does.
    entity("Probe").set_active(true);
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_enter Probe", "Zone[off].trigger_enter Probe", "Probe.trigger_enter Zone"}));
    EXPECT_EQ(game_->scenes().find("Probe2"), nullptr);
}

TEST_F(Physics, ClosingTheSceneTellsItsEntitiesNothingOfEachOther) {
    open(zone_scene);
    move("Probe", {0, 1, 0});
    frame();
    game_->scenes().request_open(fall_scene);
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_stay Probe", "Zone[off].trigger_stay Probe", "Probe.trigger_stay Zone"}));
    EXPECT_EQ(game_->scenes().index(), fall_scene);
}

TEST_F(Physics, DisablingTheColliderTakesItOutAndEnablingBringsItBack) {
    open(zone_scene);
    move("Probe", {0, 1, 0});
    frame();
    journal().clear();
    entity("Zone").get_component<rb::BoxCollider>()->set_enabled(false);
    EXPECT_EQ(journal(), (Lines{"Probe.trigger_exit Zone"}));
    EXPECT_EQ(frame(), Lines{});
    entity("Zone").get_component<rb::BoxCollider>()->set_enabled(true);
    EXPECT_EQ(frame().size(), 3u);
}

TEST_F(Physics, StaticColliderFollowsItsEntity) {
    open(zone_scene);
    frame();
    move("Zone", {10, 1, 0});
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_enter Probe", "Zone[off].trigger_enter Probe", "Probe.trigger_enter Zone"}));
}

// --- hooks that change the world in the middle of a step's reports ---

TEST_F(Physics, HookRemovingItsOwnEntityStopsEveryFurtherReportOfIt) {
    open(zone_scene);
    rec("Zone").act = [&](std::string_view hook, rb::Collider&) {
        if (hook == "trigger_enter") game_->scenes().remove(entity("Zone"));
    };
    move("Probe", {0, 1, 0});
    move("Probe2", {0, 1, 0.5f});
    // The zone heard of Probe and went: its disabled recorder, the probes and the second pair
    // hear nothing (the probes never heard of the zone, so no exit either).
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_enter Probe"}));
    EXPECT_EQ(frame(), Lines{});
    EXPECT_EQ(game_->scenes().find("Zone"), nullptr);
}

TEST_F(Physics, HookRemovingTheOtherSideEndsThatPairOnceAndKeepsTheRest) {
    open(zone_scene);
    rec("Zone").act = [&](std::string_view hook, rb::Collider& other) {
        if (hook == "trigger_enter" && other.entity().name() == "Probe") game_->scenes().remove(other.entity());
    };
    move("Probe", {0, 1, 0});
    move("Probe2", {0, 1, 0.5f});
    // Nothing more comes from the removed probe; the zone, which heard of it, hears of its end
    // once, after the reports already queued (every component of the zone: one that missed the
    // enter had better see an exit than miss both).
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_enter Probe", "Zone.trigger_enter Probe2", "Zone[off].trigger_enter Probe2",
                              "Probe2.trigger_enter Zone", "Zone.trigger_exit Probe", "Zone[off].trigger_exit Probe"}));
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_stay Probe2", "Zone[off].trigger_stay Probe2", "Probe2.trigger_stay Zone"}));
}

TEST_F(Physics, HookSwitchingOffAndChangingSceneMidReportLeavesTheWorldWhole) {
    open(zone_scene);
    rec("Probe").act = [&](std::string_view hook, rb::Collider&) {
        if (hook != "trigger_enter") return;
        entity("Zone").set_active(false);
        game_->scenes().request_open(fall_scene);
    };
    move("Probe", {0, 1, 0});
    move("Probe2", {0, 1, 0.5f});
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_enter Probe", "Zone[off].trigger_enter Probe", "Probe.trigger_enter Zone",
                              "Probe.trigger_exit Zone"}));
    EXPECT_EQ(game_->scenes().index(), fall_scene);
    frames(5);
    EXPECT_GE(physics().body_count(), 2u);
}

// --- solid contacts, compound colliders ---

TEST_F(Physics, FallingBodyReportsOneCollisionEnterToBothSidesAndFollowsItsBody) {
    open(fall_scene);
    const Lines all = frames(50);
    EXPECT_EQ(all, (Lines{"Floor.collision_enter Ball", "Ball.collision_enter Floor"}));
    EXPECT_NEAR(entity("Ball").transform().position().y, 0.5f, 0.05f);
}

TEST_F(Physics, ZoneSwitchedOnAroundASleepingBodyReportsItAndKeepsReportingIt) {
    open(fall_scene);
    frames(300);  // the ball has lain still long enough to sleep
    entity("Gate").set_active(true);
    // The ball's collider is older than the gate's, so its side comes first.
    EXPECT_EQ(frame(), (Lines{"Ball.trigger_enter Gate", "Gate.trigger_enter Ball"}));
    EXPECT_EQ(frame(), (Lines{"Ball.trigger_stay Gate", "Gate.trigger_stay Ball"}));
    EXPECT_EQ(frame(), (Lines{"Ball.trigger_stay Gate", "Gate.trigger_stay Ball"}));
    move("Gate", {0, 10, 0});
    EXPECT_EQ(frame(), (Lines{"Ball.trigger_exit Gate", "Gate.trigger_exit Ball"}));
}

TEST_F(Physics, BodyAsleepOnAColliderThatGoesFalls) {
    open(fall_scene);
    frames(300);
    const float resting = entity("Ball").transform().position().y;
    entity("Floor").set_active(false);
    frames(10);
    EXPECT_LT(entity("Ball").transform().position().y, resting - 0.1f);
}

TEST_F(Physics, CompoundPartsReportToTheirOwnEntityAndToTheBodysEntity) {
    open(compound_scene);
    frame();
    // The bumper (solid part) into the zone.
    move("Car", {0, 1, -1});
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_enter Bumper", "Bumper.trigger_enter Zone", "Car.trigger_enter Zone"}));
    move("Car", {10, 1, 0});
    EXPECT_EQ(frame(), (Lines{"Zone.trigger_exit Bumper", "Bumper.trigger_exit Zone", "Car.trigger_exit Zone"}));
    // The sensor (a trigger part) into the wall; the kinematic bumper against static ground says nothing.
    move("Car", {0, 1, 11});
    EXPECT_EQ(frame(), (Lines{"Wall.trigger_enter Sensor", "Sensor.trigger_enter Wall", "Car.trigger_enter Wall"}));
}

TEST_F(Physics, CapsulesRestOnMeshesAndKinematicMeshesCarryBodies) {
    open(shapes_scene);
    const Lines all = frames(60);
    // The box falls 0.5 m onto the lift (which tells no one: no component), the pill 1 m.
    EXPECT_EQ(all, (Lines{"Rider.collision_enter Lift", "Ground.collision_enter Pill", "Pill.collision_enter Ground"}));
    EXPECT_NEAR(entity("Pill").transform().position().y, 1.0f, 0.02f);  // upright, 2 m end to end
    EXPECT_NEAR(entity("Rider").transform().position().y, 0.75f, 0.02f);
    // The lift rises; the box on it goes up with it.
    for (int i = 0; i < 50; ++i) {
        move("Lift", entity("Lift").transform().position() + glm::vec3(0, 0.02f, 0));
        frame();
    }
    EXPECT_NEAR(entity("Rider").transform().position().y, 1.75f, 0.02f);
    const auto hit = physics().raycast({3, 5, 3}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->entity().name(), "Ground");
    EXPECT_NEAR(hit->distance, 5.0f, 1e-4f);
}

TEST_F(Physics, MeshColliderWithoutAMeshOfItsOwnTakesItsRenderersDrawnMesh) {
    open(drawn_scene);
    // The sphere is drawn 1 m across and scaled by 2: a ray from above meets its pole 1 m up.
    const auto ball = physics().raycast({0, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(ball);
    EXPECT_EQ(ball->collider->entity().name(), "Ball");
    EXPECT_NEAR(ball->distance, 4.0f, 1e-4f);
    std::vector<glm::vec3> v;
    std::vector<int> i;
    physics().solid_triangles(entity("Ball"), v, i);
    EXPECT_EQ(i.size(), rb::primitive_mesh("sphere")->indices.size());
    // The roof read from the shed's OBJ file, 1 m up: the crate falls onto it and stays there.
    frames(120);
    EXPECT_NEAR(entity("Crate").transform().position().y, 1.5f, 0.02f);
}

// --- bodies and their entities ---

TEST_F(Physics, EntityMovedInCodeCarriesItsBodyKeepingItsVelocity) {
    open(fall_scene);
    frames(50);
    auto& ball = *entity("Ball").get_component<rb::Body>();
    ball.set_velocity({2, 0, 0});
    move("Ball", {-10, 5, 3});
    frame();
    const glm::vec3 p = entity("Ball").transform().position();
    EXPECT_NEAR(p.x, -10 + 2 * one_step, 0.01f);
    EXPECT_NEAR(p.z, 3, 0.01f);
    EXPECT_LT(p.y, 5.0f);  // falling again from there
    EXPECT_NEAR(ball.get_velocity().x, 2, 0.01f);
    EXPECT_NEAR(ball.local_velocity().x, 2, 0.01f);
    // Turned in code: the body turns there too, and its velocity in own axes follows.
    entity("Ball").transform().set_euler_angles({0, 90, 0});
    frame();
    EXPECT_GT(glm::dot(entity("Ball").transform().forward(), glm::vec3(1, 0, 0)), 0.999f);
    EXPECT_NEAR(ball.local_velocity().z, 2, 0.01f);
}

TEST_F(Physics, SwitchingOffTakesBodiesAndTheirCollidersOutAndOnBringsThemBack) {
    open(fall_scene);
    frame();
    EXPECT_EQ(physics().body_count(), 3u);
    EXPECT_EQ(physics().collider_count(), 4u);
    entity("Ball").set_active(false);
    EXPECT_EQ(physics().body_count(), 2u);
    EXPECT_EQ(physics().collider_count(), 3u);
    entity("Held").get_component<rb::Body>()->set_enabled(false);
    EXPECT_EQ(physics().collider_count(), 2u);  // its collider leaves with it
    entity("Ball").set_active(true);
    entity("Held").get_component<rb::Body>()->set_enabled(true);
    frame();
    EXPECT_EQ(physics().body_count(), 3u);
    EXPECT_EQ(physics().collider_count(), 4u);
}

TEST_F(Physics, KinematicBodyPushesDynamicOnes) {
    open(fall_scene);
    frames(30);
    for (int i = 0; i < 40; ++i) {
        move("Pusher", entity("Pusher").transform().position() + glm::vec3(0.1f, 0, 0));
        frame();
    }
    EXPECT_GT(entity("Ball").transform().position().x, 0.5f);
    EXPECT_NEAR(entity("Pusher").transform().position().x, 1.0f, 1e-4f);  // it goes where it is put
}

// The velocity as a script reads the field, which is what the world holds.
glm::vec3 velocity_field(rb::Body& body) {
    const rb::FieldInfo* f = body.type()->field("velocity");
    return *static_cast<const glm::vec3*>(f->slot(body));
}

TEST_F(Physics, VelocityReadsOneValueEveryWayAtOnceAfterAnImpulseOrAWrite) {
    open(fall_scene);
    frames(30);  // the ball at rest on the floor
    rb::Body& ball = *entity("Ball").get_component<rb::Body>();
    ball.add_force({3, 0, 0}, rb::ForceMode::impulse);  // 3 N s on 1 kg
    EXPECT_NEAR(ball.get_velocity().x, 3.0f, 1e-5f);
    EXPECT_EQ(velocity_field(ball), ball.get_velocity());
    // Constraints take the frozen axes out at once, in both.
    ball.set_constraints(rb::Body::freeze_position_x);
    EXPECT_EQ(ball.get_velocity().x, 0.0f);
    EXPECT_EQ(velocity_field(ball), ball.get_velocity());
    ball.set_constraints(0);
    ball.set_velocity({0, 0, 2});
    frame();
    EXPECT_EQ(velocity_field(ball), ball.get_velocity());
    EXPECT_NEAR(ball.get_velocity().z, 2.0f, 0.05f);
}

TEST_F(Physics, FieldsAScriptWritesReachTheWorldWhenTheBodyIsTold) {
    open(fall_scene);
    frame();
    rb::Body& ball = *entity("Ball").get_component<rb::Body>();
    const rb::TypeInfo& type = *ball.type();
    ASSERT_NE(type.fields_written, nullptr);
    // Kinematic and told: gravity no longer moves it, nor an impulse.
    *static_cast<bool*>(type.field("kinematic")->slot(ball)) = true;
    type.fields_written(ball);
    const glm::vec3 at = entity("Ball").transform().position();
    ball.add_force({0, 5, 0}, rb::ForceMode::impulse);
    frames(20);
    EXPECT_EQ(entity("Ball").transform().position(), at);
    // Dynamic again, with a velocity written as a script writes it.
    *static_cast<bool*>(type.field("kinematic")->slot(ball)) = false;
    *static_cast<glm::vec3*>(type.field("velocity")->slot(ball)) = {0, 4, 0};
    type.fields_written(ball);
    EXPECT_NEAR(ball.get_velocity().y, 4.0f, 1e-5f);
    frames(5);
    EXPECT_GT(entity("Ball").transform().position().y, at.y + 0.2f);
}

TEST_F(Physics, AVeryLongFrameRunsABoundedNumberOfSteps) {
    open(fall_scene);
    auto& counter = rb::test::component_at<StepCounter>(game_->scenes(), "Pusher");
    frame();
    counter.steps = 0;
    game_->frame(10.0f);
    EXPECT_GT(counter.steps, 0);
    // at most Clock::max_frame_time of game time reaches the physics in one frame
    EXPECT_LE(counter.steps, static_cast<int>(rb::Clock::max_frame_time / rb::Clock::fixed_step + 0.5f));
    counter.steps = 0;
    frame();  // the rest of the long frame was dropped: a frame of one step holds one step
    EXPECT_EQ(counter.steps, 1);
}

TEST_F(Physics, ConstraintsHoldTheBodyAndClearingThemFreesIt) {
    open(fall_scene);
    frames(25);
    EXPECT_EQ(entity("Held").transform().position(), glm::vec3(5, 3, 0));
    auto& held = *entity("Held").get_component<rb::Body>();
    held.set_constraints(rb::Body::freeze_position_x | rb::Body::freeze_rotation_x | rb::Body::freeze_rotation_y |
                         rb::Body::freeze_rotation_z);
    held.add_force({500, 0, 100}, rb::ForceMode::impulse);
    frames(10);
    const glm::vec3 p = entity("Held").transform().position();
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_LT(p.y, 3.0f);
    EXPECT_GT(p.z, 10.0f);
}

TEST_F(Physics, ForcesInOwnAxesTurnWithTheBody) {
    open(fall_scene);
    auto& held = *entity("Held").get_component<rb::Body>();
    held.set_use_gravity(false);
    held.set_constraints(0);
    entity("Held").transform().set_euler_angles({0, 90, 0});  // own +z is world +x
    frame();
    held.add_relative_force({0, 0, 1}, rb::ForceMode::impulse);
    frame();
    EXPECT_NEAR(held.get_velocity().x, 1.0f, 1e-3f);
    EXPECT_NEAR(held.local_velocity().z, 1.0f, 1e-3f);
    // A force lasts one step: 50 N on 1 kg for 0.02 s.
    held.add_force({0, 50, 0});
    frames(3);
    EXPECT_NEAR(held.get_velocity().y, 1.0f, 1e-3f);
}

// Code run inside the world's step (here from Bullet's own callback when a contact begins, the
// way a hook run by the step would be): each call into the world is refused with one warning
// and changes nothing, so the step finishes whole and the ball lands as it would have.
TEST_F(Physics, CallsIntoTheWorldWhileItStepsAreRefusedWithOneWarningEach) {
    open(fall_scene);
    rb::Body& ball = *entity("Ball").get_component<rb::Body>();
    static std::function<void()> inside;
    struct Uninstall {
        ~Uninstall() {
            gContactStartedCallback = nullptr;
            inside = nullptr;
        }
    } uninstall;
    int contacts = 0;
    bool hit = true;
    inside = [&] {
        if (contacts++ > 0) return;
        ball.add_force({0, 50, 0}, rb::ForceMode::impulse);
        ball.add_force({0, 0, 50}, rb::ForceMode::force);
        ball.set_velocity({0, 30, 0});
        hit = physics().raycast({0, 10, 0}, {0, -1, 0}, 100.0f).has_value();
        physics().flush();
        physics().step(one_step);
    };
    gContactStartedCallback = [](btPersistentManifold* const&) {
        if (inside) inside();
    };
    log_.clear();
    for (int i = 0; i < 100 && contacts == 0; ++i) frame();
    ASSERT_GT(contacts, 0) << "the ball never touched the floor";
    EXPECT_FALSE(hit);
    const Lines refused = {
        "physics: a force while the world steps is refused",
        "physics: a force while the world steps is refused",
        "physics: writing a body's fields while the world steps is refused",
        "physics: a raycast while the world steps is refused",
        "physics: joining the world while the world steps is refused",
        "physics: a step while the world steps is refused",
    };
    EXPECT_EQ(log_, refused);
    // Nothing reached the ball: it rests on the floor, neither thrown up nor pushed aside.
    frames(30);
    const glm::vec3 p = entity("Ball").transform().position();
    EXPECT_NEAR(p.y, 0.5f, 0.05f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    EXPECT_LT(glm::length(ball.get_velocity()), 0.1f);
    EXPECT_EQ(log_, refused);
}

TEST_F(Physics, BodyOutOfTheWorldIsSwitchedOffWithOneWarning) {
    open(deep_scene);
    frames(5);
    EXPECT_FALSE(entity("Deep").active_self());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("Deep"), std::string::npos);
    EXPECT_EQ(physics().body_count(), 0u);
}

TEST_F(Physics, BodyFallingOutIsSwitchedOffAfterTheReportsOfItsLastStep) {
    // The faller starts inside the pit's zone and leaves the world in its first step: the zone
    // hears it enter in that step's reports, then leave as it is switched off.
    open(pit_scene);
    EXPECT_EQ(frame(), (Lines{"Pit.trigger_enter Faller", "Pit.trigger_exit Faller"}));
    EXPECT_FALSE(entity("Faller").active_self());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("Faller"), std::string::npos);
    EXPECT_EQ(frames(3), Lines{});
}

TEST_F(Physics, BodyWhosePositionIsNoLongerANumberIsSwitchedOffWithOneWarning) {
    open(fall_scene);
    frame();
    entity("Ball").get_component<rb::Body>()->set_velocity({std::nanf(""), 0, 0});
    frames(5);
    EXPECT_FALSE(entity("Ball").active_self());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("Ball"), std::string::npos);
    EXPECT_TRUE(std::isfinite(entity("Ball").transform().position().x));
    EXPECT_EQ(physics().body_count(), 2u);
}

// --- raycasts and triangles ---

TEST_F(Physics, RaycastFindsTheClosestSolidColliderAndSkipsTriggers) {
    open(ray_scene);
    frame();
    struct Case {
        glm::vec3 from, direction;
        float max;
        const char* ignore;
        const char* hit;  // null: nothing
        float distance;
    };
    const Case cases[] = {
        {{0, 10, 0}, {0, -1, 0}, 100, nullptr, "Crate", 8},     // through the trigger mist
        {{0, 10, 0}, {0, -3, 0}, 100, "Crate", "Ground", 10},   // the crate ignored
        {{0, 10, 0}, {0, -1, 0}, 5, nullptr, nullptr, 0},       // too short
        {{5, 10, 0}, {0, -1, 0}, 100, nullptr, "Top", 7.5f},    // a part of a compound body
        {{5, 1, -5}, {0, 0, 1}, 100, nullptr, "Cart", 4.75f},   // its other part
        {{0, 10, 0}, {0, 0, 0}, 100, nullptr, nullptr, 0},      // no direction
    };
    for (const Case& c : cases) {
        const Entity* ignore = c.ignore ? &entity(c.ignore) : nullptr;
        const auto hit = physics().raycast(c.from, c.direction, c.max, ignore);
        if (!c.hit) {
            EXPECT_FALSE(hit) << "from y " << c.from.y << " max " << c.max;
            continue;
        }
        ASSERT_TRUE(hit) << c.hit;
        EXPECT_EQ(hit->collider->entity().name(), c.hit);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.hit;
        EXPECT_NEAR(glm::length(hit->point - (c.from + glm::normalize(c.direction) * c.distance)), 0.0f, 1e-3f);
        EXPECT_NEAR(glm::dot(hit->normal, -glm::normalize(c.direction)), 1.0f, 1e-3f) << c.hit;
    }
}

// A swept sphere meets what passes within its radius of its path, where a ray along the same
// path would not: beside the crate's edge it stops on the edge, the ray goes on to the ground.
TEST_F(Physics, SphereCastMeetsWhatPassesWithinItsRadius) {
    open(ray_scene);
    frame();
    struct Case {
        glm::vec3 from;
        float radius;
        const char* ignore;
        const char* hit;  // null: nothing
        float distance;   // how far the centre went
    };
    const Case cases[] = {
        {{0, 10, 0}, 0.5f, nullptr, "Crate", 7.5f},        // onto the crate's top, through the trigger mist
        {{1.3f, 10, 0}, 0.5f, nullptr, "Crate", 7.6f},     // its edge, 0.3 m from the path
        {{0, 10, 0}, 0.5f, "Crate", "Ground", 9.5f},       // the crate ignored
        {{5, 10, 0}, 0.2f, nullptr, "Top", 7.3f},          // a part of a compound body
        {{0, 10, 0}, 0.0f, nullptr, nullptr, 0},           // no radius
    };
    for (const Case& c : cases) {
        const Entity* ignore = c.ignore ? &entity(c.ignore) : nullptr;
        const auto hit = physics().sphere_cast(c.from, {0, -1, 0}, c.radius, 20, ignore);
        if (!c.hit) {
            EXPECT_FALSE(hit) << "radius " << c.radius;
            continue;
        }
        ASSERT_TRUE(hit) << c.hit;
        EXPECT_EQ(hit->collider->entity().name(), c.hit);
        EXPECT_NEAR(hit->distance, c.distance, 0.03f) << c.hit;  // Bullet stops a little short
    }
    const auto ray = physics().raycast({1.3f, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(ray);
    EXPECT_EQ(ray->collider->entity().name(), "Ground");
    EXPECT_FALSE(physics().sphere_cast({0, 10, 0}, {0, 0, 0}, 0.5f, 20));
}

// A convex mesh collider is its points' hull placed at its center like the primitives: a
// dynamic body may carry it, it rests and is hit where its mesh is (within Bullet's margin).
TEST(PhysicsConvexMesh, HullRestsAndIsHitWhereItsMeshIs) {
    rb::test::TempDir dir("rb-physics-convex");
    std::ofstream(dir.path() / "build.json") << R"({ "scenes": ["s.json"] })";
    std::ofstream(dir.path() / "s.json") << R"({ "entities": [
        { "name": "Ground", "components": [ { "type": "BoxCollider", "fields": { "size": [20, 1, 20], "center": [0, -0.5, 0] } } ] },
        { "name": "Crate", "position": [0, 3, 0], "components": [ { "type": "Body" },
            { "type": "MeshCollider", "fields": { "mesh": "box", "convex": true, "center": [0, 0.5, 0] } } ] },
        { "name": "Post", "position": [4, 0, 0], "scale": [1, 2, 1], "components": [ { "type": "Body", "fields": { "kinematic": true } },
            { "type": "MeshCollider", "fields": { "mesh": "box", "convex": true, "center": [0, 0.5, 0] } } ] } ] })";
    std::vector<rb::SceneError> errors;
    auto library = rb::SceneLibrary::load(dir.path(), registry(), errors);
    ASSERT_TRUE(errors.empty()) << errors.front().text();
    rb::GameOptions options;
    options.log_sink = [](rb::LogLevel, std::string_view) {};
    rb::Game game(registry(), *library, rb::Settings{}, std::move(options));
    ASSERT_TRUE(game.scenes().open_now(0));
    for (int i = 0; i < 120; ++i) game.frame(one_step);
    // The hull's bottom (its center less half the box) rests on the ground.
    EXPECT_NEAR(rb::test::entity_at(game.scenes(), "Crate").transform().position().y, 0.0f, 0.06f);
    // The post is 2 m tall (scaled), standing on the ground: its top at y = 2, its side at x = 3.5.
    const auto top = game.physics().raycast({4, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->collider->entity().name(), "Post");
    EXPECT_NEAR(top->point.y, 2.0f, 0.06f);
    const auto side = game.physics().raycast({0, 1.5f, 0}, {1, 0, 0}, 20);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->collider->entity().name(), "Post");
    EXPECT_NEAR(side->point.x, 3.5f, 0.06f);
}

TEST_F(Physics, SolidTrianglesCoverEnabledSolidCollidersOfActiveEntities) {
    open(ray_scene);
    std::vector<glm::vec3> v;
    std::vector<int> i;
    physics().solid_triangles(entity("Crate"), v, i);
    EXPECT_EQ(i.size(), 36u);
    for (const glm::vec3& p : v) EXPECT_NEAR(std::abs(p.y - 1), 1.0f, 1e-4f);
    v.clear();
    i.clear();
    physics().solid_triangles(entity("Mist"), v, i);  // a trigger
    EXPECT_TRUE(i.empty());
    physics().solid_triangles(entity("Cart"), v, i);  // sphere and box
    EXPECT_GT(i.size(), 36u);
    const std::size_t with_top = i.size();
    entity("Cart/Top").set_active(false);
    v.clear();
    i.clear();
    physics().solid_triangles(entity("Cart"), v, i);
    EXPECT_EQ(i.size(), with_top - 36);
}

// --- scene errors ---

namespace fs = std::filesystem;

struct BadScene {
    const char* entity;  // the keys of one entity after its name, as JSON
    const char* pointer;
    const char* says;
};

class PhysicsSceneErrors : public ::testing::TestWithParam<BadScene> {};

TEST_P(PhysicsSceneErrors, AreFoundWhenTheSceneIsReadWithFileAndPlace) {
    const BadScene& c = GetParam();
    const rb::test::TempDir temp("rb_physics");
    ASSERT_TRUE(temp.ok());
    const fs::path& dir = temp.path();
    std::ofstream(dir / "build.json") << R"({ "scenes": ["level.json"] })";
    std::ofstream(dir / "level.json") << R"({ "entities": [ { "name": "Thing", )" << c.entity << " } ] }";
    std::vector<rb::SceneError> errors;
    rb::SceneLibrary::load(dir, registry(), errors);
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "no error" : errors[1].text());
    EXPECT_EQ(errors[0].file, "level.json");
    EXPECT_EQ(errors[0].pointer, c.pointer);
    EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhysicsSceneErrors,
    ::testing::Values(
        BadScene{R"("components": [ { "type": "Body", "fields": { "mass": 0 } } ])", "/entities/0/components/0/fields/mass", "mass above 0"},
        BadScene{R"("components": [ { "type": "Body", "fields": { "mass": -2, "kinematic": true } }, { "type": "BoxCollider", "fields": { "size": [1, 0, 1] } } ])",
                 "/entities/0/components/1/fields/size", "above 0"},
        BadScene{R"("components": [ { "type": "SphereCollider", "fields": { "radius": -1 } } ])", "/entities/0/components/0/fields/radius", "radius above 0"},
        BadScene{R"("components": [ { "type": "CapsuleCollider", "fields": { "height": 0 } } ])", "/entities/0/components/0/fields/height", "height above 0"},
        BadScene{R"("components": [ { "type": "MeshCollider" } ])", "/entities/0/components/0", "no mesh"},
        BadScene{R"("components": [ { "type": "MeshCollider", "fields": { "mesh": "teapot" } } ])", "/entities/0/components/0/fields/mesh", "teapot"},
        BadScene{R"("components": [ { "type": "MeshCollider", "fields": { "vertices": [[0,0,0],[1,0,0],[0,0,1]], "indices": [0, 1, 3] } } ])",
                 "/entities/0/components/0/fields/indices", "outside"},
        // The child's mesh collider would move with a dynamic body.
        BadScene{R"("components": [ { "type": "Body" } ],
                    "children": [ { "name": "Part", "components": [ { "type": "MeshCollider", "fields": { "mesh": "box" } } ] } ])",
                 "/entities/0/children/0/components/0", "dynamic body"},
        BadScene{R"("components": [ { "type": "Body", "fields": { "constraints": 64 } } ])", "/entities/0/components/0/fields/constraints", "0 to 63"},
        // A renderer gives its mesh only when it is a built-in one or an OBJ file that reads.
        BadScene{R"("components": [ { "type": "Renderer", "fields": { "mesh": "teapot" } }, { "type": "MeshCollider" } ])",
                 "/entities/0/components/1", "neither a built-in mesh nor an OBJ file"},
        BadScene{R"("components": [ { "type": "MeshCollider" }, { "type": "Renderer", "fields": { "mesh": "meshes/none.obj" } } ])",
                 "/entities/0/components/0", "cannot be read"},
        BadScene{R"("components": [ { "type": "Renderer", "fields": { "mesh": "meshes/../level.obj" } }, { "type": "MeshCollider" } ])",
                 "/entities/0/components/1", "\"meshes/NAME.obj\" of the scenes folder"},
        BadScene{R"("components": [ { "type": "Terrain" }, { "type": "MeshCollider", "fields": { "convex": true } } ])",
                 "/entities/0/components/1/fields/convex", "no convex shape"}));

}  // namespace
