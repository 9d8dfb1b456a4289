// The shooter kit's weapon: springs that settle back, the rotation offset taken up by refresh,
// named states, the shot's ray (nearest solid collider, triggers and the shooter skipped, range,
// the receiver on the nearest ancestor), the scene errors of its fields, and the weapon switch
// (keys, wheel steps, the on-screen button's handler).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/game.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"
#include "kits/shooter/damage_receiver.h"
#include "kits/shooter/fp_weapon.h"
#include "kits/shooter/weapon_handler.h"
#include "support/scene_lookup.h"
#include "support/temp_dir.h"

namespace rb {
namespace {

namespace fs = std::filesystem;
// One 60 Hz step, so frame counts read as time: 9 frames are 0.15 s and 90 are 1.5 s.
constexpr float dt = 1.0f / 60.0f;

// The weapon sits at local (0, 1.6, 0) under the shooter at the origin; the targets stand on +z.
constexpr const char* range_scene = R"([
  { "name": "Shooter", "components": [ { "type": "CapsuleCollider", "fields": { "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0] } } ],
    "children": [ { "name": "Gun", "position": [0, 1.6, 0],
      "components": [ { "type": "FPWeapon", "fields": { "weapon_type": 1, "damage": 25, "range": 50, "states": ["Reload"] } } ] } ] },
  { "name": "Mist", "position": [0, 1.6, 3], "components": [ { "type": "BoxCollider", "fields": { "trigger": true } }, { "type": "DamageReceiver" } ] },
  { "name": "Near", "position": [0, 1.6, 6], "components": [ { "type": "BoxCollider" }, { "type": "DamageReceiver" } ] },
  { "name": "Far", "position": [0, 1.6, 12], "components": [ { "type": "BoxCollider" }, { "type": "DamageReceiver" } ] },
  { "name": "Body", "position": [5, 0, 0], "components": [ { "type": "DamageReceiver" } ],
    "children": [ { "name": "Arm", "position": [0, 1.6, 6], "components": [ { "type": "BoxCollider" } ] } ] }
])";

// Tests that need a running game call open first, because gun, receiver and fire all go through
// game_, which is null until then. Tests of scene errors stop at load, which fills errors_ and
// builds no game.
class Shooter : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test goes on to write scene files
    // into a directory that could not be made.
    void SetUp() override {
        ASSERT_TRUE(temp_.ok());
    }

    // Each ofstream is a temporary that closes at the end of its own statement, so both files are
    // flushed to disk before the library reads them. errors_ is cleared so that it holds the
    // result of this load alone.
    void load(const std::string& entities) {
        std::ofstream(root_ / "build.json") << R"({ "scenes": ["s.json"] })";
        std::ofstream(root_ / "s.json") << R"({ "entities": )" + entities + " }";
        errors_.clear();
        library_ = SceneLibrary::load(root_, game_registry(), settings_, errors_);
    }
    // The check on errors_ comes before library_ is dereferenced, and a failed ASSERT leaves this
    // function at once. The message with errors_.front() is evaluated only on failure, when the
    // vector has an element.
    void open(const std::string& entities) {
        load(entities);
        ASSERT_TRUE(errors_.empty()) << errors_.front().text();
        GameOptions options;
        options.log_sink = [](LogLevel, std::string_view) {};
        game_ = std::make_unique<Game>(game_registry(), *library_, settings_, std::move(options));
        ASSERT_TRUE(game_->scenes().open_now(0));
        game_->scenes().frame(dt);
    }
    // Steps the scenes alone; the tests that press keys call the game's own frame instead.
    void frames(int n) {
        for (int i = 0; i < n; ++i) game_->scenes().frame(dt);
    }
    FPWeapon& gun() { return test::component_at<FPWeapon>(game_->scenes(), "Shooter/Gun"); }
    DamageReceiver& receiver(const char* path) { return test::component_at<DamageReceiver>(game_->scenes(), path); }
    // The ray starts at the weapon's world position, (0, 1.6, 0) in range_scene, and the Shooter
    // entity is passed along as the one to skip. The result is the entity whose collider was hit,
    // which need not be the one that takes the damage, or null for a miss.
    Entity* fire(const glm::vec3& direction) {
        FPWeapon& g = gun();
        return g.fire(g.transform().position(), direction, test::entity_at(game_->scenes(), "Shooter"));
    }

    rb::test::TempDir temp_{"rb-shooter-test"};  // first: removed after the members below
    fs::path root_ = temp_.path();
    Settings settings_;
    std::vector<SceneError> errors_;
    std::unique_ptr<SceneLibrary> library_;
    // Declared last, so it is destroyed before the library and the settings it was built from.
    std::unique_ptr<Game> game_;
};

TEST_F(Shooter, SpringImpulseMovesTheWeaponAndItSettlesBack) {
    open(range_scene);
    FPWeapon& g = gun();
    const glm::vec3 rest = g.transform().local_position();
    g.spring_impulse({0.0f, 0.05f, 0.0f}, {5.0f, 0.0f, 0.0f});
    frames(1);
    const float lifted = g.transform().local_position().y - rest.y;
    // The bounds bracket the 0.05 impulse: the weapon must move within one frame, but the exact
    // height is left to the spring's tuning.
    EXPECT_GT(lifted, 0.02f);
    EXPECT_LT(lifted, 0.08f);
    EXPECT_GT(glm::angle(g.transform().local_rotation()), glm::radians(1.0f));
    frames(90);
    // By now 91 frames have run, about 1.5 s, and the springs must be back within a millimetre and
    // a twentieth of a degree.
    EXPECT_LT(glm::length(g.transform().local_position() - rest), 1e-3f);
    EXPECT_LT(glm::angle(g.transform().local_rotation()), glm::radians(0.05f));
}

TEST_F(Shooter, RotationOffsetTakesEffectOnRefresh) {
    open(range_scene);
    FPWeapon& g = gun();
    g.rotation_offset = {0.0f, 0.0f, -15.0f};
    frames(1);
    EXPECT_LT(glm::angle(g.transform().local_rotation()), 1e-4f) << "taken up only by refresh";
    g.refresh();
    // glm::angle gives the size of the turn and leaves the sign to the axis, so an offset of -15
    // reads as +15.
    EXPECT_NEAR(glm::degrees(glm::angle(g.transform().local_rotation())), 15.0f, 1e-3f);
}

// range_scene lists "Reload" alone. Setting an unlisted name is ignored rather than adding it, its
// index is -1, and an index past the list reads as off. "Reload2" starts with the listed name, so
// a match on the prefix would fail here.
TEST_F(Shooter, StatesNotListedReadOffAndStayOff) {
    open(range_scene);
    FPWeapon& g = gun();
    EXPECT_FALSE(g.state("Reload"));
    g.set_state("Reload", true);
    EXPECT_TRUE(g.state("Reload"));
    g.set_state("Reload2", true);
    EXPECT_FALSE(g.state("Reload2"));
    EXPECT_EQ(g.state_index("Reload2"), -1);
    EXPECT_FALSE(g.state(7));
}

TEST_F(Shooter, ShotHitsTheNearestSolidColliderPastTriggersAndTheShooter) {
    open(range_scene);
    // The ray starts inside the shooter's own capsule and passes through the trigger first.
    EXPECT_EQ(fire({0, 0, 1}), game_->scenes().find("Near"));
    // One shot takes the scene's damage of 25 from 100. Far stands behind Near on the same line
    // and keeps its 100, so the shot stops at the first solid hit.
    EXPECT_FLOAT_EQ(receiver("Near").health, 75.0f);
    EXPECT_FLOAT_EQ(receiver("Far").health, 100.0f);
    EXPECT_FLOAT_EQ(receiver("Mist").health, 100.0f);
    EXPECT_EQ(gun().ammo, 9);
}

TEST_F(Shooter, ShotReachesTheReceiverOfTheNearestAncestor) {
    open(range_scene);
    const glm::vec3 from = gun().transform().position();
    // Arm's world position is (5, 0, 0) + (0, 1.6, 6) = (5, 1.6, 6), level with the gun and about
    // 7.8 m away, well within the range of 50. Arm has the collider but no receiver, so the shot
    // returns Arm while Body loses the health.
    EXPECT_EQ(fire(glm::normalize(glm::vec3(5, 1.6f, 6) - from)), game_->scenes().find("Body/Arm"));
    EXPECT_FLOAT_EQ(receiver("Body").health, 75.0f);
}

TEST_F(Shooter, ShotBeyondRangeHitsNothing) {
    open(range_scene);
    // With Near inactive nothing solid stands before Far, so range alone decides the result.
    receiver("Near").entity().set_active(false);
    gun().range = 10.0f;  // Far is 12 m away
    EXPECT_EQ(fire({0, 0, 1}), nullptr);
    EXPECT_FLOAT_EQ(receiver("Far").health, 100.0f);
    gun().range = 50.0f;
    // No frame runs between the two shots, so fire itself must not wait for the interval; that
    // check belongs to ready_to_fire.
    EXPECT_EQ(fire({0, 0, 1}), game_->scenes().find("Far"));
}

TEST_F(Shooter, FireIntervalAndEmptyClipHoldTheNextShot) {
    open(range_scene);
    FPWeapon& g = gun();
    const double now = game_->clock().time();
    // A weapon that has not fired yet has no interval to wait out.
    EXPECT_TRUE(g.ready_to_fire(now));
    fire({0, 0, 1});
    EXPECT_FALSE(g.ready_to_fire(game_->clock().time()));
    frames(9);  // 0.15 s
    EXPECT_TRUE(g.ready_to_fire(game_->clock().time()));
    // The interval has just been shown to be over, so the empty clip is the only thing left to
    // hold the shot.
    g.ammo = 0;
    EXPECT_FALSE(g.ready_to_fire(game_->clock().time()));
}

// Three weapons in hand one at a time: a knife, a shotgun and a rifle (1, 2, 3).
std::string armed_scene(int start_weapon) {
    // A weapon's number is its place in the "weapons" list counted from 1, and start_weapon uses
    // the same numbers. The literal is split in two so that the start number can be put in
    // between.
    return R"([
  { "name": "Player", "components": [ { "type": "WeaponHandler", "fields": { "start_weapon": )" +
           std::to_string(start_weapon) + R"(, "weapons": [
      { "ref": "Player/Knife", "component": "FPWeapon" }, { "ref": "Player/Shotgun", "component": "FPWeapon" },
      { "ref": "Player/Rifle", "component": "FPWeapon" } ] } } ],
    "children": [
      { "name": "Knife", "components": [ { "type": "FPWeapon", "fields": { "weapon_type": 2, "clip_size": 0, "ammo": 0 } } ] },
      { "name": "Shotgun", "components": [ { "type": "FPWeapon", "fields": { "weapon_type": 1 } } ] },
      { "name": "Rifle", "components": [ { "type": "FPWeapon", "fields": { "weapon_type": 1 } } ] } ] }
])";
}

// presses and in_hand run in parallel and must have the same length, since the test reads in_hand
// at the index of each press.
struct SwitchCase {
    int start;                    // weapon in hand at the start (0: none)
    std::vector<Key> presses;     // one key press a frame
    std::vector<int> in_hand;     // the weapon in hand after each press
};

class WeaponSwitch : public Shooter, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(WeaponSwitch, TakesTheWeaponTheKeysAskFor) {
    open(armed_scene(GetParam().start));
    WeaponHandler& handler = test::component_at<WeaponHandler>(game_->scenes(), "Player");
    ASSERT_EQ(handler.current_number(), GetParam().start);
    for (std::size_t i = 0; i < GetParam().presses.size(); ++i) {
        // Down for two frames, then up: one switch per press.
        game_->input().set_key(GetParam().presses[i], true);
        // The second frame with the key still down shows that holding does not repeat: from weapon
        // 1, a weapon_next that fired on both frames would end at 3 instead of 2.
        game_->frame(dt);
        game_->frame(dt);
        game_->input().set_key(GetParam().presses[i], false);
        game_->frame(dt);
        const int expected = GetParam().in_hand[i];
        EXPECT_EQ(handler.current_number(), expected) << "after press " << i;
        static const char* const names[] = {"Knife", "Shotgun", "Rifle"};
        // Checks the entities as well as the handler's number: the weapon in hand is active and
        // the other two are not.
        for (int w = 1; w <= 3; ++w)
            EXPECT_EQ(test::entity_at(game_->scenes(), std::string("Player/") + names[w - 1]).active_in_scene(), w == expected)
                << names[w - 1] << " after press " << i;
    }
}

// Asking for the weapon already in hand keeps it (3, then 3 again). Steps wrap at both ends, 3 to
// 1 and 1 to 3. From empty hands, next takes the first weapon and previous takes the last.
INSTANTIATE_TEST_SUITE_P(
    Keys, WeaponSwitch,
    ::testing::Values(SwitchCase{3, {Key::weapon1, Key::weapon2, Key::weapon3, Key::weapon3}, {1, 2, 3, 3}},
                      SwitchCase{1, {Key::weapon_next, Key::weapon_next, Key::weapon_next}, {2, 3, 1}},
                      SwitchCase{1, {Key::weapon_previous, Key::weapon_previous}, {3, 2}},
                      SwitchCase{0, {Key::weapon_next}, {1}},
                      SwitchCase{0, {Key::weapon_previous}, {3}}));

// The numbers do not close up after a removal: the rifle is still 3, so a step from 1 goes to 3
// and a step back returns to 1. A step of 0 changes nothing.
TEST_F(Shooter, WeaponSwitchSkipsWeaponsThatAreGoneAndTheButtonStepsAsTheWheel) {
    open(armed_scene(1));
    WeaponHandler& handler = test::component_at<WeaponHandler>(game_->scenes(), "Player");
    game_->scenes().remove(test::entity_at(game_->scenes(), "Player/Shotgun"));
    frames(1);
    handler.switch_weapon(1);
    EXPECT_EQ(handler.current_number(), 3) << "the removed shotgun is passed over";
    handler.switch_weapon(-1);
    EXPECT_EQ(handler.current_number(), 1);
    handler.switch_weapon(0);
    EXPECT_EQ(handler.current_number(), 1);
    // Both held in one frame: the net step is none (next, then back).
    game_->input().set_key(Key::weapon_next, true);
    game_->input().set_key(Key::weapon_previous, true);
    game_->frame(dt);
    EXPECT_EQ(handler.current_number(), 1);
}

// fields is the JSON of the weapon's fields, pointer the exact JSON pointer the error must carry,
// and says a piece of text its message must contain.
struct BadField {
    const char* fields;
    const char* pointer;
    const char* says;
};

class ShooterSceneErrors : public Shooter, public ::testing::WithParamInterface<BadField> {};

TEST_P(ShooterSceneErrors, AreReportedAtTheField) {
    load(std::string(R"([ { "name": "Gun", "components": [ { "type": "FPWeapon", "fields": )") + GetParam().fields + " } ] } ]");
    // Exactly one error is wanted, so a bad field must not set off others. The test for an empty
    // list guards front(), which is undefined on an empty vector.
    ASSERT_EQ(errors_.size(), 1u) << (errors_.empty() ? "no error" : errors_.front().text());
    EXPECT_EQ(errors_[0].pointer, GetParam().pointer);
    EXPECT_NE(errors_[0].message.find(GetParam().says), std::string::npos) << errors_[0].message;
}

// A repeated state is reported at its second occurrence, index 2, and "Reload2" between the two
// does not count as a repeat. A range of 0 is refused, while a clip_size of 0 is allowed, as the
// knife in armed_scene shows; only the negative one is an error.
INSTANTIATE_TEST_SUITE_P(
    Weapon, ShooterSceneErrors,
    ::testing::Values(BadField{R"({ "weapon_type": 4 })", "/entities/0/components/0/fields/weapon_type", "weapon_type"},
                      BadField{R"({ "weapon_type": -1 })", "/entities/0/components/0/fields/weapon_type", "weapon_type"},
                      BadField{R"({ "states": ["Reload", "Reload2", "Reload"] })", "/entities/0/components/0/fields/states/2", "twice"},
                      BadField{R"({ "range": 0 })", "/entities/0/components/0/fields/range", "range"},
                      BadField{R"({ "clip_size": -3 })", "/entities/0/components/0/fields/clip_size", "clip_size"},
                      BadField{R"({ "reload_duration": -1 })", "/entities/0/components/0/fields/reload_duration", "reload_duration"}));

}  // namespace
}  // namespace rb
