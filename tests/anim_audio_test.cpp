// The animator (events, transitions, root motion, play, the tracks that pose its parts and the
// blend of cross-fades) and audio sources (how long a sound
// plays, stopping, the voice list a mixer reads), the WAV reader, and the scene errors of both.
// Each test writes a small scenes folder of its own.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/wav.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "engine/registry.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "support/scene_lookup.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// One list for the whole process. The scene loader creates the Probes, so a test has no hand on
// them; handlers write here and the fixture reads it. Being static it outlives a test, which is
// why the fixture's constructor empties it and frame() empties it again before stepping.
Lines& journal() {
    static Lines lines;
    return lines;
}

// The target of animation events: each handler notes its name and the animator's state.
class Probe : public rb::Component {
public:
    // The state is read at the moment of the call, so an entry such as "A@Idle" tells which state
    // was current when the handler ran. Without an Animator on the entity the part after the @ is
    // empty.
    void note(const char* what) {
        const auto* animator = entity().get_component<rb::Animator>();
        journal().push_back(std::string(what) + "@" + std::string(animator ? animator->current_state() : ""));
    }
    void A() { note("A"); }
    void B() { note("B"); }
    void C() { note("C"); }
    // Changes the state from inside an event.
    void Jump() {
        // Noted before play(), which makes "Other" current at once: the entry reads "Jump@Idle",
        // where a note after the call would read "Jump@Other".
        note("Jump");
        entity().get_component<rb::Animator>()->play("Other");
    }
    void Off() {
        note("Off");
        // Switches off the component and leaves the entity active, unlike Blink, which switches a
        // whole entity. Both ways of leaving the animation step get covered.
        entity().get_component<rb::Animator>()->set_enabled(false);
    }
    // Switches another animated entity off and back on in the middle of the animation step.
    void Blink() {
        note("Blink");
        // Looked up by name and used without a test for null, so a scene that binds Blink to an
        // event must also hold an entity Y.
        rb::Entity* other = game().scenes().find("Y");
        other->set_active(false);
        other->set_active(true);
    }
    // Registered with an argument on purpose: animation events accept just handlers without one,
    // and the scene fault "event_handler_takes_an_int" names this handler to get that refusal.
    void Take(std::int32_t) {}

    // The strings here are what "handler" in the scene JSON is matched against. The fault case
    // "event_no_such_handler" asks for "D", so adding a handler of that name would break it.
    static void describe(rb::Describe<Probe>& d) {
        d.handler<&Probe::A>("A");
        d.handler<&Probe::B>("B");
        d.handler<&Probe::C>("C");
        d.handler<&Probe::Jump>("Jump");
        d.handler<&Probe::Off>("Off");
        d.handler<&Probe::Blink>("Blink");
        d.handler<&Probe::Take>("Take");
    }
};

// Shared by the tests of this file and built on the first call. Scenes can name the engine's types
// and Probe; another component type used in a test scene has to be added in the lambda below.
const rb::Registry& registry() {
    static rb::Registry types;
    // A static initialised by a lambda runs it once, on the first call. It stands after `types`
    // because it fills that registry; on later calls both are skipped and the same registry is
    // returned.
    static const bool registered = [] {
        rb::register_engine_types(types);
        types.add<Probe>("Probe");
        return true;
    }();
    (void)registered;
    return types;
}

// A mono clip of `seconds` at 1000 frames a second.
rb::AudioClip tone(double seconds) {
    rb::AudioClip clip;
    clip.sample_rate = 1000;
    clip.channels = 1;
    // With one channel a sample is a frame, so tone(0.5) holds 500 samples and lasts 500 / 1000 =
    // 0.5 s. The cast drops any part of a sample.
    clip.samples.assign(static_cast<std::size_t>(seconds * 1000), 1000);
    return clip;
}

void write_bytes(const fs::path& file, const std::vector<unsigned char>& bytes) {
    // An ofstream does not create folders, and a fresh temporary folder has no "sounds" yet.
    // Without this the open would fail silently and the clip would be absent.
    fs::create_directories(file.parent_path());
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the scene library reads it. Binary mode keeps a byte of value 10 from being
    // widened on Windows.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A test calls load() when it expects scene errors, or open() when it wants a running game; open()
// goes through load() and then demands that errors_ is empty. After that, frame() and frames()
// step the game, lines_ holds transcript events, log_ holds log lines, and the journal holds
// handler calls. GoogleTest builds a new fixture for each test, so folders and games are not
// shared between them.
class AnimAudio : public testing::Test {
protected:
    AnimAudio() {
        journal().clear();
    }

    // One scene holding `entities` (a JSON list), with the clips "one" (1 s) and "half" (0.5 s).
    void load(const std::string& entities) {
        // ASSERT_ macros return from the function they stand in, which must therefore return void.
        // They end this helper, not the test that called it.
        ASSERT_FALSE(root_.empty());
        std::ofstream(root_ / "build.json") << R"({ "scenes": ["s.json"] })";
        std::ofstream(root_ / "s.json") << R"({ "entities": )" + entities + " }";
        write_bytes(root_ / "sounds" / "one.wav", rb::encode_wav(tone(1.0)));
        write_bytes(root_ / "sounds" / "half.wav", rb::encode_wav(tone(0.5)));
        // load() can run more than once in a test, as open() in a loop does, so errors of an
        // earlier scene must not be counted with the new ones.
        errors_.clear();
        library_ = rb::SceneLibrary::load(root_, registry(), errors_);
    }

    // Loads and opens the scene, recording the transcript events into lines_.
    void open(const std::string& entities) {
        load(entities);
        ASSERT_TRUE(errors_.empty()) << errors_.front().text();
        rb::GameOptions options;
        // Tests compare log_.size() with exact numbers, so the log is part of what they check: an
        // additional log line in a tested path makes them fail.
        options.log_sink = [this](rb::LogLevel, std::string_view line) { log_.emplace_back(line); };
        game_ = std::make_unique<rb::Game>(registry(), *library_, rb::Settings{}, std::move(options));
        // The callbacks are set before open_now() because waking the scene already causes events:
        // the animator enters its default state, and a source with play_on_wake starts. Set
        // afterwards, "anim: X Idle" would be missing from the front of lines_.
        game_->events().anim_entered = [this](const rb::Entity& e, std::string_view state) {
            lines_.push_back("anim: " + e.name() + " " + std::string(state));
        };
        game_->events().sound_started = [this](const rb::Entity& e, std::string_view clip) {
            lines_.push_back("sound: " + e.name() + " " + std::string(clip));
        };
        game_->events().sound_stopped = [this](const rb::Entity& e) { lines_.push_back("sound: " + e.name() + " stopped"); };
        ASSERT_TRUE(game_->scenes().open_now(0));
    }

    // Runs a frame and returns what the event handlers noted during it.
    Lines frame(float dt) {
        // Cleared first, so the result holds this frame alone; anything a handler noted between
        // two frames is dropped. The return value is a copy, and the journal itself stays readable
        // until the next frame.
        journal().clear();
        game_->frame(dt);
        return journal();
    }
    // Joins the frames' notes in order. This is needed because frame() clears the journal: after
    // frames(3, dt) journal() holds the third frame, while the returned list holds all three.
    Lines frames(int n, float dt) {
        Lines all;
        for (int i = 0; i < n; ++i) {
            Lines one = frame(dt);
            all.insert(all.end(), one.begin(), one.end());
        }
        return all;
    }

    // Looks the component up by path on each call, with X as the usual test entity. Children are
    // reached with slashes, as in "X/Body/Arm".
    rb::Animator& animator(std::string_view path = "X") { return rb::test::component_at<rb::Animator>(game_->scenes(), path); }
    rb::AudioSource& source(std::string_view path = "X") { return rb::test::component_at<rb::AudioSource>(game_->scenes(), path); }
    rb::Entity& entity(std::string_view path = "X") { return rb::test::entity_at(game_->scenes(), path); }

    rb::test::TempDir temp_{"rb_anim_audio"};  // first: removed after the members below
    // Members are initialised in the order they are declared, so this must stay below temp_, whose
    // path it copies.
    fs::path root_ = temp_.path();
    std::vector<rb::SceneError> errors_;
    std::unique_ptr<rb::SceneLibrary> library_;
    std::unique_ptr<rb::Game> game_;
    Lines lines_;
    Lines log_;
};

// An entity X with a Probe and an Animator of these fields.
std::string animated(const std::string& fields) {
    // `fields` must be a complete JSON object. The Probe stands beside the Animator because events
    // call handlers on components of the animator's own entity.
    return R"([ { "name": "X", "components": [ { "type": "Probe" }, { "type": "Animator", "fields": )" + fields + " } ] } ]";
}

// --- events ---

TEST_F(AnimAudio, EventsRunOnceInTimeOrderWhenTheirTimeIsPassed) {
    // Listed out of order; 0 runs on the first step, the state's end when it is reached.
    open(animated(R"({ "states": [ { "name": "Idle", "length": 1, "events": [
        { "time": 0.5, "component": "Probe", "handler": "B" }, { "time": 1, "component": "Probe", "handler": "C" },
        { "time": 0, "component": "Probe", "handler": "A" }, { "time": 0.5, "component": "Probe", "handler": "C" } ] } ] })"));
    EXPECT_EQ(frame(0.25f), (Lines{"A@Idle"}));
    EXPECT_EQ(frame(0.25f), (Lines{"B@Idle", "C@Idle"}));  // same time: the order of the file
    EXPECT_EQ(frame(0.25f), Lines{});
    // The fourth step brings the state to 4 * 0.25 = 1 s, exactly its length. An event at the very
    // end counts as passed when the end is reached, not on the step after it.
    EXPECT_EQ(frame(0.25f), (Lines{"C@Idle"}));
    EXPECT_EQ(frames(8, 0.25f), Lines{});  // a state that does not loop runs its events once
    // Twelve steps of 0.25 s make 3 s in a state 1 s long. The normalised time keeps counting past
    // the end of a state that does not loop, although no event runs there again.
    EXPECT_FLOAT_EQ(animator().normalised_time(), 3.0f);
}

TEST_F(AnimAudio, LoopingStateRunsItsEventsOnEveryLoopEvenSeveralInOneFrame) {
    // The two events lie at 0.1 and 0.4 of each half-second pass. The first frame stops at 1.2 s,
    // which is 0.2 s into the third pass, so it has passed A three times and B twice.
    open(animated(R"({ "states": [ { "name": "Walk", "length": 0.5, "loop": true, "speed": 2, "events": [
        { "time": 0.1, "component": "Probe", "handler": "A" }, { "time": 0.4, "component": "Probe", "handler": "B" } ] } ] })"));
    // At speed 2 one frame of 0.6 s covers 1.2 s of the state: loops at 0, 0.5 and 1.0.
    EXPECT_EQ(frame(0.6f), (Lines{"A@Walk", "B@Walk", "A@Walk", "B@Walk", "A@Walk"}));
    EXPECT_EQ(frame(0.05f), Lines{});                     // 1.2 .. 1.3
    EXPECT_EQ(frame(0.05f), (Lines{"B@Walk"}));           // 1.3 .. 1.4: B of the third loop
    // The normalised time counts passes and does not wrap: 0.7 s of frames at speed 2 are 1.4 s of
    // the state, and 1.4 / 0.5 = 2.8.
    EXPECT_NEAR(animator().normalised_time(), 2.8f, 1e-4);
}

// Each case reaches a huge number of passes by another route: 1e30 / 0.5 = 2e30 by the frame time,
// 1e8 by a long frame on a state of 1 s, and 1e12 / 60 / 0.001, about 1.7e13, by the speed. The
// bound has to hold for the passes of a step, whichever factor makes them many.
TEST_F(AnimAudio, AStepOfCountlessPassesRunsTheEventsOfOnlyItsLastPassesWithOneWarning) {
    // A time scale of 1e30, a frame of 1e8 s, a speed of 1e12: without a bound each step would
    // run its events for ever.
    struct Case {
        const char* state;
        float dt;
    };
    for (const Case& c : {Case{R"("length": 0.5, "loop": true)", 1e30f}, Case{R"("length": 1, "loop": true)", 1e8f},
                          Case{R"("length": 0.001, "loop": true, "speed": 1e12)", 1.0f / 60.0f}}) {
        SCOPED_TRACE(c.state);
        // The fixture is reused by the three cases, so the log must start empty for the count of
        // one warning to belong to this case. open() makes a new game as well, so the animator has
        // not warned before.
        log_.clear();
        open(animated(std::string(R"({ "states": [ { "name": "Walk", )") + c.state +
                      R"(, "events": [ { "time": 0, "component": "Probe", "handler": "A" } ] } ] })"));
        const Lines huge = frame(c.dt);
        // The state has a single event, at time 0, so the number of notes equals the number of
        // passes whose events ran.
        EXPECT_EQ(huge.size(), 64u);
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_NE(log_[0].find("Animator on X: \"Walk\" passed "), std::string::npos) << log_[0];
        EXPECT_NE(log_[0].find("the events of only its last 64 passes ran"), std::string::npos) << log_[0];
        // Later steps go on, however far into the state; the warning is not repeated.
        frames(3, c.dt);
        frames(3, 1.0f / 60.0f);
        EXPECT_EQ(log_.size(), 1u);
        // Four steps of 1e30 s put the first case at 8e30 passes, which a float still holds (its
        // limit is about 3.4e38). An infinite or undefined time would show here.
        EXPECT_TRUE(std::isfinite(animator().normalised_time()));
    }
}

// A step works through a list of events while handlers may change what it works on. This test
// fixes the rule that the rest of the step is dropped, both for later events of the old state and
// for transitions of the new one.
TEST_F(AnimAudio, AnEventThatChangesTheStateOrSwitchesTheAnimatorOffEndsTheStep) {
    open(animated(R"({ "states": [
        { "name": "Idle", "length": 1, "events": [ { "time": 0.1, "component": "Probe", "handler": "Jump" },
                                                   { "time": 0.2, "component": "Probe", "handler": "A" } ] },
        { "name": "Other", "length": 1, "events": [ { "time": 0, "component": "Probe", "handler": "Off" },
                                                    { "time": 0, "component": "Probe", "handler": "B" } ] },
        { "name": "Never", "length": 1 } ],
      "transitions": [ { "from": "Other", "to": "Never" } ] })"));
    // Jump plays Other: A of Idle and the transition of Other wait (they never come).
    EXPECT_EQ(frame(0.5f), (Lines{"Jump@Idle"}));
    EXPECT_EQ(animator().current_state(), "Other");
    // Both events of Other are at time 0 and would run in this step. Off comes first in the file
    // and disables the animator, so B is dropped, and so is the transition to Never, which has no
    // condition and would otherwise be taken.
    EXPECT_EQ(frame(0.5f), (Lines{"Off@Other"}));
    EXPECT_EQ(frames(3, 0.5f), Lines{});
    EXPECT_EQ(animator().current_state(), "Other");
    EXPECT_EQ(lines_, (Lines{"anim: X Idle", "anim: X Other"}));
}

TEST_F(AnimAudio, AnimatorSwitchedOffAndOnByAnEventOfAnotherWaitsForTheNextFrame) {
    open(R"([ { "name": "X", "components": [ { "type": "Probe" }, { "type": "Animator", "fields": { "states": [
                { "name": "Idle", "length": 1, "events": [ { "time": 0.5, "component": "Probe", "handler": "Blink" } ] } ] } } ] },
              { "name": "Y", "components": [ { "type": "Probe" }, { "type": "Animator", "fields": { "states": [
                { "name": "Idle", "length": 1, "loop": true, "events": [ { "time": 0.25, "component": "Probe", "handler": "A" } ] } ] } } ] } ])");
    // Both animators advance by 0.3 s. Y passes its event at 0.25, while X's event at 0.5 is still
    // ahead and falls into the second frame, when X goes from 0.3 to 0.6.
    EXPECT_EQ(frame(0.3f), (Lines{"A@Idle"}));  // Y's event at 0.25
    // X's event switches Y off and on before Y's turn: Y skips this step and is stepped once later.
    EXPECT_EQ(frame(0.3f), (Lines{"Blink@Idle"}));
    // Y stays at the 0.3 s of the first frame; had it still been stepped after waking again, it
    // would be at 0.6. The next frame then adds one step, not two, which shows that the skipped
    // one is not made up.
    EXPECT_NEAR(animator("Y").normalised_time(), 0.3f, 1e-5);
    frame(0.3f);
    EXPECT_NEAR(animator("Y").normalised_time(), 0.6f, 1e-5);
}

// --- transitions ---

const char* const machine = R"({
    "parameters": [ { "name": "Moving", "type": "bool" }, { "name": "Speed", "type": "float", "value": 0.5 },
                    { "name": "Lives", "type": "int", "value": 3 }, { "name": "Hit", "type": "trigger" },
                    { "name": "Death", "type": "trigger" } ],
    "states": [ { "name": "Idle", "length": 1, "loop": true }, { "name": "Run", "length": 1, "loop": true },
                { "name": "Fast", "length": 1, "loop": true }, { "name": "Flinch", "length": 0.5 },
                { "name": "Dead", "length": 1 } ],
    "default_state": "Idle",
    "transitions": [
        { "from": "any", "to": "Dead", "when": [ { "param": "Death" } ] },
        { "from": "Idle", "to": "Run", "when": [ { "param": "Moving", "is": true } ] },
        { "from": "Run", "to": "Fast", "when": [ { "param": "Speed", "greater": 2 }, { "param": "Moving", "is": true } ] },
        { "from": "Run", "to": "Idle", "when": [ { "param": "Moving", "is": false } ] },
        { "from": "Fast", "to": "Idle", "when": [ { "param": "Lives", "less": 1 } ] },
        { "from": "Idle", "to": "Flinch", "when": [ { "param": "Hit" } ] },
        { "from": "Flinch", "to": "Idle", "exit_time": 1 } ] })";

// The conditions for two transitions in a row are set before the first frame, which shows that one
// transition is taken per frame. lines_ at the end proves that no state was entered and left
// unseen within a frame.
TEST_F(AnimAudio, ParametersDriveTransitionsOneAFrame) {
    open(animated(machine));
    rb::Animator& a = animator();
    EXPECT_EQ(a.current_state(), "Idle");
    EXPECT_FLOAT_EQ(a.get_float("Speed"), 0.5f);
    EXPECT_EQ(a.get_int("Lives"), 3);
    a.set_bool("Moving", true);
    a.set_float("Speed", 5.0f);
    frame(0.1f);
    EXPECT_EQ(a.current_state(), "Run");  // Run -> Fast holds too, but waits for the next frame
    frame(0.1f);
    EXPECT_EQ(a.current_state(), "Fast");
    EXPECT_FLOAT_EQ(a.normalised_time(), 0.0f);  // entered at time 0
    // Parameters can be set by name or by index; this covers the index form. Setting Lives from 3
    // to 0 meets the "less than 1" test on the way from Fast to Idle.
    const int lives = a.parameter_index("Lives");
    a.set_int(lives, 0);
    frame(0.1f);
    EXPECT_EQ(a.current_state(), "Idle");
    frame(0.1f);
    EXPECT_EQ(a.current_state(), "Run");  // Moving is still true
    // Speed is still 5, but Run to Fast asks for Moving as well. With Moving false, Run to Idle is
    // the one transition out of Run that holds.
    a.set_bool("Moving", false);
    frame(0.1f);
    EXPECT_EQ(a.current_state(), "Idle");
    EXPECT_EQ(lines_, (Lines{"anim: X Idle", "anim: X Run", "anim: X Fast", "anim: X Idle", "anim: X Run", "anim: X Idle"}));
}

TEST_F(AnimAudio, TriggerStaysSetUntilATransitionUsesItOrCodeResetsIt) {
    open(animated(machine));
    rb::Animator& a = animator();
    a.set_bool("Moving", true);
    frame(0.1f);
    ASSERT_EQ(a.current_state(), "Run");
    a.set_trigger("Hit");  // Run has no transition on Hit: it waits
    a.set_bool("Moving", false);
    frame(0.1f);
    EXPECT_EQ(a.current_state(), "Idle");
    // The transition from Run to Idle was taken in this frame, but it does not test Hit, so it
    // leaves the trigger set. Idle to Flinch has to wait for the next frame.
    EXPECT_TRUE(a.get_trigger("Hit"));
    frame(0.1f);
    EXPECT_EQ(a.current_state(), "Flinch");  // Idle -> Flinch used the trigger
    EXPECT_FALSE(a.get_trigger("Hit"));
    // Flinch leaves at its exit time, a full pass of 0.5 s.
    frame(0.25f);
    EXPECT_EQ(a.current_state(), "Flinch");
    frame(0.25f);
    EXPECT_EQ(a.current_state(), "Idle");
    a.set_trigger("Hit");
    // Undoes the trigger before a frame sees it. Without the reset the next frame would go to
    // Flinch, as it did above.
    a.reset_trigger("Hit");
    frame(0.1f);
    EXPECT_EQ(a.current_state(), "Idle");
}

TEST_F(AnimAudio, AnyTransitionEntersFromEveryStateButNeverReentersItsOwn) {
    open(animated(machine));
    rb::Animator& a = animator();
    a.set_trigger("Death");
    frame(0.1f);
    EXPECT_EQ(a.current_state(), "Dead");
    // The transition that tests the trigger clears it when taken. That makes the second
    // set_trigger below a fresh request and not a leftover of the first.
    EXPECT_FALSE(a.get_trigger("Death"));
    a.set_trigger("Death");
    frames(3, 0.1f);
    EXPECT_EQ(a.current_state(), "Dead");
    EXPECT_NEAR(a.normalised_time(), 0.3f, 1e-5);  // not re-entered
    EXPECT_TRUE(a.get_trigger("Death"));           // and so not used
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), "anim: X Dead"), 1);
}

TEST_F(AnimAudio, ParameterOfAnotherTypeOrNameIsReportedAndChangesNothing) {
    open(animated(machine));
    rb::Animator& a = animator();
    a.set_float("Moving", 1.0f);
    a.set_bool("Nope", true);
    a.set_trigger(99);
    EXPECT_FALSE(a.get_bool("Moving"));
    EXPECT_EQ(a.parameter_index("Nope"), -1);
    // One line each for the wrong type, the unknown name and the index out of range. The two reads
    // after them add none: get_bool asks for the right type, and parameter_index answers -1 for an
    // unknown name without reporting it.
    ASSERT_EQ(log_.size(), 3u);
    EXPECT_NE(log_[0].find("no float parameter \"Moving\""), std::string::npos) << log_[0];
    frame(0.1f);
    EXPECT_EQ(a.current_state(), "Idle");
}

// --- root motion, play, cross fade ---

TEST_F(AnimAudio, RootMotionMovesTheEntityAlongItsOwnAxesOnlyWhenApplied) {
    open(R"([ { "name": "X", "rotation": [0, 90, 0], "components": [ { "type": "Animator", "fields": {
        "apply_root_motion": true,
        "states": [ { "name": "Walk", "length": 1, "loop": true, "speed": 2, "root_motion": [0, 0, 1.5] } ] } } ] } ])");
    frames(10, 0.1f);
    // 1 s at speed 2: 3 m along the entity's forward, which the turn made +x.
    const glm::vec3 p = entity().transform().position();
    EXPECT_NEAR(p.x, 3.0f, 1e-4);
    EXPECT_NEAR(p.z, 0.0f, 1e-4);
    animator().apply_root_motion = false;
    frames(10, 0.1f);
    // Another second of walking would have brought the entity to x = 6. The state plays on, but
    // its motion no longer reaches the transform.
    EXPECT_NEAR(entity().transform().position().x, 3.0f, 1e-4);
}

TEST_F(AnimAudio, StateThatDoesNotLoopMovesOnlyUntilItsEnd) {
    open(R"([ { "name": "X", "components": [ { "type": "Animator", "fields": { "apply_root_motion": true,
        "states": [ { "name": "Lunge", "length": 0.5, "root_motion": [0, 0, 4] } ] } } ] } ])");
    // Four steps make 0.8 s, but the state is 0.5 s long. The third step, from 0.4 to 0.6, is cut
    // at the end and moves the entity for 0.1 s alone: 0.5 s * 4 m/s = 2 m in total. The
    // normalised time is not cut and reaches 0.8 / 0.5 = 1.6.
    frames(4, 0.2f);
    EXPECT_NEAR(entity().transform().position().z, 2.0f, 1e-4);
    EXPECT_NEAR(animator().normalised_time(), 1.6f, 1e-4);
}

TEST_F(AnimAudio, PlayAndCrossFadeEnterAStateAtOnce) {
    open(animated(R"({ "states": [ { "name": "Idle" },
        { "name": "Other", "length": 2, "events": [ { "time": 0.4, "component": "Probe", "handler": "A" },
                                                    { "time": 1.5, "component": "Probe", "handler": "B" } ] } ] })"));
    rb::Animator& a = animator();
    // The third argument is a share of the state's length, not seconds: 0.25 of 2 s. Starting
    // there does not run the events before it, so A at 0.4 s stays silent.
    a.play("Other", 0, 0.25f);  // 0.5 s into the state: A has been passed
    EXPECT_EQ(a.current_state(), "Other");
    EXPECT_FLOAT_EQ(a.normalised_time(), 0.25f);
    // Five frames go from 0.5 s to 1.75 s and pass B at 1.5 s.
    EXPECT_EQ(frames(5, 0.25f), (Lines{"B@Other"}));
    a.cross_fade("Idle", 0.3f);
    EXPECT_EQ(a.current_state(), "Idle");
    EXPECT_FLOAT_EQ(a.normalised_time(), 0.0f);
    a.play("Nope");
    // This state exists, but a second argument of 1 is refused, as the unknown name above is. Both
    // calls log a line and leave Idle current.
    a.play("Other", 1);
    EXPECT_EQ(a.current_state(), "Idle");
    EXPECT_EQ(log_.size(), 2u);
    EXPECT_EQ(lines_, (Lines{"anim: X Idle", "anim: X Other", "anim: X Idle"}));
}

TEST_F(AnimAudio, AnimatorSwitchedOffStandsStillAndGoesOnWhenSwitchedOn) {
    open(animated(R"({ "states": [ { "name": "Idle", "length": 1 } ] })"));
    frame(0.2f);
    entity().set_active(false);
    frames(3, 0.2f);
    entity().set_active(true);
    frame(0.2f);
    // Two of the five frames count, one before and one after the pause. The time goes on from 0.2
    // and does not begin again at 0.
    EXPECT_NEAR(animator().normalised_time(), 0.4f, 1e-5);
    EXPECT_EQ(lines_, (Lines{"anim: X Idle"}));  // waking once entered the default state
}

// --- tracks: the poses of the parts ---

// An entity X with a Probe, these animator fields and two parts: Body/Arm (rest at y 1, turned
// 10 degrees about x) and Leg (rest at the origin).
std::string with_parts(const std::string& fields) {
    // The rest poses are chosen to be told apart: Arm rests at a height of 1 and a turn of 10
    // degrees, so a test can see whether a part went back to its rest pose or to zero.
    return R"([ { "name": "X", "components": [ { "type": "Probe" }, { "type": "Animator", "fields": )" + fields + R"( } ],
        "children": [ { "name": "Body", "children": [ { "name": "Arm", "position": [0, 1, 0], "rotation": [10, 0, 0] } ] },
                      { "name": "Leg" } ] } ])";
}

// The turn about x of a rotation that turns about x only [degrees].
float about_x(const glm::quat& q) { return glm::degrees(2.0f * std::atan2(q.x, q.w)); }

// Swing: Arm from 0 to 90 degrees and back over a looping second, Leg forward 1 m; Hold: Leg
// only, a state that does not loop; Rest: no tracks.
const char* const swing = R"({ "states": [
    { "name": "Swing", "length": 1, "loop": true, "tracks": [
        { "part": "Body/Arm", "keys": [ { "time": 0, "rotation": [0, 0, 0] }, { "time": 0.5, "rotation": [90, 0, 0] } ] },
        { "part": "Leg", "keys": [ { "time": 0.25, "position": [0, 0, 0] }, { "time": 0.75, "position": [0, 0, 1] } ] } ],
      "events": [ { "time": 0.5, "component": "Probe", "handler": "A" } ] },
    { "name": "Hold", "length": 0.5, "tracks": [
        { "part": "Leg", "keys": [ { "time": 0, "position": [0, 0, 2] }, { "time": 0.5, "position": [0, 2, 2] } ] } ] },
    { "name": "Rest" } ] })";

TEST_F(AnimAudio, TracksPoseThePartsBetweenKeysWrappingALoopAndHoldingTheEnd) {
    open(with_parts(swing));
    const rb::Transform& arm = entity("X/Body/Arm").transform();
    const rb::Transform& leg = entity("X/Leg").transform();
    struct Step {
        float dt;
        float arm_degrees;
        float leg_z;
    };
    // Swing's time after each step: 0.125, 0.5, 0.75, 0.875, 1.25 and 2.25. Over each pass's
    // end Arm blends from its last key (90 at 0.5) back into its first (0 at 1), Leg from 1 at
    // 0.75 into 0 at 1.25, so before Leg's first key it is still on its way there.
    const Step steps[] = {{0.125f, 22.5f, 0.25f}, {0.375f, 90.0f, 0.5f}, {0.25f, 45.0f, 1.0f},
                          {0.125f, 22.5f, 0.75f}, {0.375f, 45.0f, 0.0f},  {1.0f, 45.0f, 0.0f}};
    // The first step shows the wrap. Arm is a quarter of the way to its key at 0.5, so 90 * 0.25 =
    // 22.5 degrees. Leg is before its first key and blends from the previous pass: 0.125 stands
    // for 1.125 between 0.75 and 1.25, three quarters of the way from 1 to 0, which gives 0.25.
    Lines ran;
    for (const Step& s : steps) {
        const Lines one = frame(s.dt);
        ran.insert(ran.end(), one.begin(), one.end());
        EXPECT_NEAR(about_x(arm.local_rotation()), s.arm_degrees, 1e-3) << animator().normalised_time();
        EXPECT_NEAR(leg.local_position().z, s.leg_z, 1e-5) << animator().normalised_time();
        EXPECT_NEAR(arm.local_position().y, 1.0f, 1e-6);  // a key without a position keeps the rest's
    }
    // The events keep their times beside the tracks: A at 0.5 and at 1.5.
    EXPECT_EQ(ran, (Lines{"A@Swing", "A@Swing"}));
    animator().play("Hold");
    // 0.75 s into a state of 0.5 s. Without a loop there is no blend back to the first key, so Leg
    // stays at (0, 2, 2).
    frames(3, 0.25f);  // past the end of a state that does not loop: its last key
    EXPECT_NEAR(leg.local_position().y, 2.0f, 1e-6);
    // A part the state has no track for stands at its rest pose.
    EXPECT_NEAR(about_x(arm.local_rotation()), 10.0f, 1e-3);
    animator().play("Rest");
    frame(0.1f);
    // Rest has no tracks at all, so Leg returns to its rest pose at the origin and does not keep
    // the (0, 2, 2) that Hold left.
    EXPECT_NEAR(glm::length(leg.local_position()), 0.0f, 1e-6);
}

TEST_F(AnimAudio, CrossFadeBlendsTheOutgoingPoseThatPlaysOnIntoTheIncomingOne) {
    open(with_parts(swing));
    const rb::Transform& arm = entity("X/Body/Arm").transform();
    const rb::Transform& leg = entity("X/Leg").transform();
    rb::Animator& a = animator();
    frame(0.25f);  // Swing at 0.25: Arm 45, Leg 0
    // The second argument is the length of the fade in seconds. The weight is the share of the
    // incoming state: 0 now, 0.25 / 0.5 = 0.5 after the next frame, and 1 after the one following
    // it.
    a.cross_fade("Hold", 0.5f);
    EXPECT_EQ(a.current_state(), "Hold");  // entered at once, as before
    EXPECT_FLOAT_EQ(a.fade_weight(), 0.0f);
    frame(0.25f);
    // Halfway: Swing went on to 0.5 (Arm 90, Leg z 0.5), Hold is at 0.25 (Arm at rest 10, Leg
    // (0, 1, 2)).
    EXPECT_FLOAT_EQ(a.fade_weight(), 0.5f);
    // At weight 0.5 the values are the middle of both poses: Arm (90 + 10) / 2 = 50 degrees, Leg z
    // (0.5 + 2) / 2 = 1.25 and y (0 + 1) / 2 = 0.5. Arm has no track in Hold, so its rest pose
    // takes part in the blend.
    EXPECT_NEAR(about_x(arm.local_rotation()), 50.0f, 1e-3);
    EXPECT_NEAR(leg.local_position().z, 1.25f, 1e-5);
    EXPECT_NEAR(leg.local_position().y, 0.5f, 1e-5);
    // The events follow the new state alone: Swing's A at 0.5 did not run while it faded out.
    EXPECT_EQ(journal(), Lines{});
    frame(0.25f);
    EXPECT_FLOAT_EQ(a.fade_weight(), 1.0f);
    EXPECT_NEAR(leg.local_position().y, 2.0f, 1e-5);
    EXPECT_NEAR(about_x(arm.local_rotation()), 10.0f, 1e-3);
    // play cuts: no blend.
    a.cross_fade("Swing", 1.0f);
    // Called while the fade to Swing has just begun. play() drops that fade, so the weight reads
    // 1, the value for no fade running, and neither Swing nor Hold shows in the pose.
    a.play("Rest");
    frame(0.1f);
    EXPECT_FLOAT_EQ(a.fade_weight(), 1.0f);
    EXPECT_NEAR(glm::length(leg.local_position()), 0.0f, 1e-6);
}

TEST_F(AnimAudio, ATransitionWithAFadeBlendsAndOneWithoutCuts) {
    open(with_parts(R"({ "parameters": [ { "name": "Go", "type": "trigger" }, { "name": "Back", "type": "trigger" } ],
        "states": [ { "name": "Rest" },
                    { "name": "Out", "tracks": [ { "part": "Leg", "keys": [ { "time": 0, "position": [0, 0, 4] } ] } ] } ],
        "transitions": [ { "from": "Rest", "to": "Out", "when": [ { "param": "Go" } ], "fade": 0.4 },
                         { "from": "Out", "to": "Rest", "when": [ { "param": "Back" } ] } ] })"));
    const rb::Transform& leg = entity("X/Leg").transform();
    animator().set_trigger("Go");
    frame(0.1f);  // the transition is taken: the blend starts at the outgoing pose
    EXPECT_NEAR(leg.local_position().z, 0.0f, 1e-6);
    frame(0.1f);
    // One frame into a fade of 0.4 s the weight is 0.25, and 0.25 * 4 m = 1 m. Three more frames
    // complete the fade at 4 m.
    EXPECT_NEAR(leg.local_position().z, 1.0f, 1e-5);
    frames(3, 0.1f);
    EXPECT_NEAR(leg.local_position().z, 4.0f, 1e-5);
    animator().set_trigger("Back");
    // This transition names no fade, so Leg is back at rest in the very frame that takes it. The
    // one above still showed the outgoing pose in its first frame.
    frame(0.1f);
    EXPECT_NEAR(leg.local_position().z, 0.0f, 1e-6);
}

TEST_F(AnimAudio, PartsAreFoundAgainWhenTheHierarchyChanges) {
    // Two entities answer to "Leg": the first in hierarchy order is the part.
    open(R"([ { "name": "X", "components": [ { "type": "Animator", "fields": { "states": [ { "name": "Kick", "length": 1, "tracks": [
            { "part": "Leg", "keys": [ { "time": 0, "position": [0, 0, 1] }, { "time": 1, "position": [0, 0, 3] } ] } ] } ] } } ],
        "children": [ { "name": "Leg", "position": [5, 0, 0] }, { "name": "Leg", "position": [7, 0, 0] } ] } ])");
    rb::Entity& x = entity("X");
    // The children are kept by pointer because both are called "Leg": a path would stop meaning
    // the same entity once the hierarchy changes below.
    rb::Entity* first = x.child(0);
    rb::Entity* second = x.child(1);
    frame(0.5f);
    // Halfway between the keys, 1 + (3 - 1) * 0.5 = 2. The second Leg keeps its place at x = 7, so
    // a path drives one entity, not every match.
    EXPECT_NEAR(first->transform().local_position().z, 2.0f, 1e-5);
    EXPECT_NEAR(second->transform().local_position().x, 7.0f, 1e-6);
    first->set_parent(nullptr);  // out from under the animator: the second Leg is the part now
    frame(0.25f);
    // 0.75 s in, 1 + 2 * 0.75 = 2.5. The track goes on at the state's time with its new part and
    // does not start over.
    EXPECT_NEAR(second->transform().local_position().z, 2.5f, 1e-5);
    EXPECT_NEAR(second->transform().local_position().x, 0.0f, 1e-6);  // the key's position, x included
    EXPECT_NEAR(first->transform().position().z, 2.0f, 1e-5);  // the first stands where it was left
    first->set_parent(&x, false);  // back as the last child: still the second
    frame(0.25f);
    EXPECT_NEAR(second->transform().local_position().z, 3.0f, 1e-5);
    // Being under X again is not enough to be driven: the other Leg comes first in hierarchy order
    // and reaches 3 at the end of the state, while this one keeps the 2 it had.
    EXPECT_NEAR(first->transform().local_position().z, 2.0f, 1e-5);
}

TEST_F(AnimAudio, AStateAddedInCodeAfterThePartsWereFoundPosesNothingWithOneWarning) {
    open(with_parts(swing));
    rb::Animator& a = animator();
    // This frame makes the animator look up the parts for the states it has so far. A state pushed
    // afterwards has no part list, which is the situation under test.
    frame(0.25f);
    rb::AnimState added;
    added.name = "Added";
    added.loop = true;
    a.states.push_back(added);
    a.play("Added");
    frames(3, 0.1f);
    const rb::Transform& arm = entity("X/Body/Arm").transform();
    EXPECT_NEAR(about_x(arm.local_rotation()), 45.0f, 1e-3);  // as the last pose left it
    a.cross_fade("Swing", 0.2f);  // blending out of it reads its part list too
    frame(0.1f);
    // Swing is 0.1 s in and alone would give 18 degrees. While the state without a part list is
    // still fading out, the parts are not posed at all, so Arm keeps its 45.
    EXPECT_NEAR(about_x(arm.local_rotation()), 45.0f, 1e-3);
    frames(2, 0.1f);  // the blend is over: Swing alone poses again, 0.3 s in
    // 0.3 s into Swing, Arm is at 0.3 / 0.5 * 90 = 54 degrees. The incoming state kept its time
    // during the blend even though nothing was posed.
    EXPECT_NEAR(about_x(arm.local_rotation()), 54.0f, 1e-3);
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](const std::string& l) { return l.find("parts stand still") != std::string::npos; }), 1);
}

// --- audio ---

struct LengthCase {
    float pitch;
    int frames_playing;  // frames of 0.1 s after the start during which it still plays
};

// AnimAudio already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class SoundLength : public AnimAudio, public testing::WithParamInterface<LengthCase> {};

TEST_P(SoundLength, PlaysForTheClipLengthOverThePitch) {
    open(R"([ { "name": "X", "components": [ { "type": "AudioSource", "fields": { "clip": "one" } } ] } ])");
    source().pitch = GetParam().pitch;
    source().play();
    // The check stands before the frame, so the sound must still play after frames_playing - 1
    // frames and have ended after the last. A clip ending one frame early or late fails.
    for (int i = 0; i < GetParam().frames_playing; ++i) {
        EXPECT_TRUE(source().is_playing()) << "frame " << i;
        frame(0.1f);
    }
    EXPECT_FALSE(source().is_playing());
    EXPECT_EQ(lines_, (Lines{"sound: X one"}));  // ending by itself prints nothing
}

// The frame counts follow from 1 s / pitch / 0.1 s: pitch 2 gives 5 frames and pitch 0.5 gives 20.
INSTANTIATE_TEST_SUITE_P(Audio, SoundLength, testing::Values(LengthCase{1.0f, 10}, LengthCase{2.0f, 5}, LengthCase{0.5f, 20}));

TEST_F(AnimAudio, LoopingSoundPlaysUntilStoppedAndTimeScaleDoesNotSlowSounds) {
    open(R"([ { "name": "X", "components": [ { "type": "AudioSource", "fields": { "clip": "half", "loop": true } } ] } ])");
    // At this scale the 3 s of frames below are 0.003 s of game time. The scale stays set for the
    // rest of the test, so the half-second clip can end after five frames only if sounds run on
    // unscaled time.
    game_->clock().set_time_scale(0.001f);
    source().play();
    frames(30, 0.1f);
    EXPECT_TRUE(source().is_playing());
    source().stop();
    EXPECT_FALSE(source().is_playing());
    source().stop();  // nothing playing: no second line
    EXPECT_EQ(lines_, (Lines{"sound: X half", "sound: X stopped"}));

    // Without the loop the half-second clip ends after 5 frames of real time, paused or not.
    source().loop = false;
    source().play();
    frames(5, 0.1f);
    EXPECT_FALSE(source().is_playing());
}

TEST_F(AnimAudio, PlayOnceLayersOverPlayAndStopEndsBoth) {
    open(R"([ { "name": "X", "components": [ { "type": "AudioSource", "fields": { "clip": "half", "volume": 0.5 } } ] } ])");
    source().play();
    source().play_once("one");
    // 0.6 s have gone by: "half" ended at 0.5 s and "one" lasts 1 s, so the source still counts as
    // playing through its one-shot.
    frames(6, 0.1f);  // half has ended, one plays on
    EXPECT_TRUE(source().is_playing());
    // A clip name that is not in the library logs a line and starts nothing; lines_ below has no
    // entry for it.
    source().play_once("missing");
    EXPECT_EQ(log_.size(), 1u);
    source().stop();
    EXPECT_FALSE(source().is_playing());
    // One "stopped" line for the call, however many sounds it ends. "half" ran out by itself
    // earlier and left no line.
    EXPECT_EQ(lines_, (Lines{"sound: X half", "sound: X one", "sound: X stopped"}));
}

TEST_F(AnimAudio, VoicesShowWhatPlaysWhereForTheMixer) {
    open(R"([ { "name": "X", "position": [1, 2, 3], "components": [
        { "type": "AudioSource", "fields": { "clip": "one", "volume": 0.5, "pitch": 2, "spatial": true, "play_on_wake": true } } ] } ])");
    game_->set_listener_volume(0.25f);
    EXPECT_EQ(lines_, (Lines{"sound: X one"}));  // play_on_wake
    frame(0.1f);
    entity().transform().set_position({4, 5, 6});
    // Volume and position are changed after the sound began, and the voice is expected to show the
    // new values: a playing voice follows its source and does not keep what it was started with.
    source().volume = 0.75f;
    frame(0.1f);
    const rb::Audio& audio = game_->audio();
    EXPECT_FLOAT_EQ(audio.listener_volume(), 0.25f);
    int playing = 0;
    for (const rb::Voice& v : audio.voices()) {
        // voices() includes places that are free, marked by id 0. Skip them before touching the
        // clip, since they hold no sound.
        if (v.id == 0) continue;
        ++playing;
        EXPECT_EQ(v.clip->name, "one");
        EXPECT_NEAR(v.position, 0.4, 1e-6);  // two frames at pitch 2
        EXPECT_FLOAT_EQ(v.volume, 0.75f);
        EXPECT_TRUE(v.spatial);
        EXPECT_EQ(v.world_position, glm::vec3(4, 5, 6));
    }
    EXPECT_EQ(playing, 1);
    // Switching the entity off stops its sounds and frees the voice.
    entity().set_active(false);
    for (const rb::Voice& v : audio.voices()) EXPECT_EQ(v.id, 0u);
    EXPECT_EQ(lines_.back(), "sound: X stopped");
}

TEST_F(AnimAudio, EveryVoiceTakenIsReportedAndTheNewSoundSkipped) {
    // Each source keeps its latest eight one-shots: eight sources fill every voice, a ninth finds none.
    const std::size_t full = rb::Audio::max_voices / 8;
    // The loop runs to i == full, so it writes one source more than is needed to fill the voices.
    // That last one is the source that finds none free.
    std::string entities = "[";
    for (std::size_t i = 0; i <= full; ++i)
        entities += std::string(i ? ", " : "") + R"({ "name": "S)" + std::to_string(i) + R"(", "components": [ { "type": "AudioSource" } ] })";
    open(entities + "]");
    for (std::size_t i = 0; i < full; ++i)
        for (int k = 0; k < 8; ++k) source("S" + std::to_string(i)).play_once("one");
    // Taking the last free voice is not worth a line; the report comes with the first sound that
    // has to be skipped.
    EXPECT_TRUE(log_.empty());
    rb::AudioSource& last = source("S" + std::to_string(full));
    last.play_once("one");
    EXPECT_FALSE(last.is_playing());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("voices are playing"), std::string::npos);
    // Later skips are counted without a line each.
    last.play_once("half");
    EXPECT_FALSE(last.is_playing());
    EXPECT_EQ(log_.size(), 1u);
    // Both refused sounds count, the reported one and the silent one, so the counter tells what
    // the single log line does not.
    EXPECT_EQ(game_->audio().skipped(), 2u);
    // A ninth one-shot on a full source replaces its oldest, so the voice count stays.
    source("S0").play_once("half");
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_EQ(lines_.back(), "sound: S0 half");
}

TEST_F(AnimAudio, AFreedVoiceTakenByAnotherSourceIsNotTheFirstOnesAnyMore) {
    open(R"([ { "name": "A", "components": [ { "type": "AudioSource", "fields": { "clip": "one" } } ] },
             { "name": "B", "components": [ { "type": "AudioSource", "fields": { "clip": "one" } } ] } ])");
    source("A").play();
    source("A").stop();
    source("B").play();  // takes the voice A freed
    EXPECT_FALSE(source("A").is_playing());
    // A's old voice now belongs to B. Stopping A must not reach it through the place it once held,
    // and as A has nothing playing it prints no second line either.
    source("A").stop();
    EXPECT_TRUE(source("B").is_playing());
    EXPECT_EQ(lines_, (Lines{"sound: A one", "sound: A stopped", "sound: B one"}));
}

// --- WAV files ---

TEST(Wav, ReadsWhatItWritesMonoAndStereo) {
    for (int channels : {1, 2}) {
        rb::AudioClip clip;
        clip.sample_rate = 22050;
        clip.channels = channels;
        // Zero, both signs and the two ends of the 16-bit range, so an error in sign or byte order
        // shows. Six samples divide evenly into one or two channels: 6 frames in mono, 3 in
        // stereo, which is where the length below comes from.
        clip.samples = {0, 1, -1, 32767, -32768, 1234};
        rb::AudioClip back;
        std::string problem;
        ASSERT_TRUE(rb::parse_wav(rb::encode_wav(clip), back, problem)) << problem;
        EXPECT_EQ(back.samples, clip.samples);
        EXPECT_EQ(back.channels, channels);
        EXPECT_EQ(back.sample_rate, 22050);
        EXPECT_DOUBLE_EQ(back.length(), 6.0 / channels / 22050);
    }
}

// `name` becomes the end of the test's name, so it must be unique and made of letters, digits and
// underscores. `says` is a part of the expected message, not the whole of it.
struct BadWav {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* says;
};

// GoogleTest finds this overload through the argument's namespace and prints the name of the case
// in place of its raw bytes.
void PrintTo(const BadWav& c, std::ostream* os) { *os << c.name; }

// The file the fault cases damage. Its four samples take 8 bytes after 44 bytes of headers, 52 in
// all: cut to 48 it loses half its samples, and cut to 36 it ends just before the data chunk.
std::vector<unsigned char> good_wav() {
    rb::AudioClip clip;
    clip.sample_rate = 8000;
    clip.channels = 1;
    clip.samples = {1, 2, 3, 4};
    return rb::encode_wav(clip);
}

// Overwrites bytes in a copy and keeps the size, so at + put.size() must not pass the end. A case
// thereby changes one field and leaves the rest of the file valid.
std::vector<unsigned char> with(std::vector<unsigned char> bytes, std::size_t at, std::vector<unsigned char> put) {
    for (std::size_t i = 0; i < put.size(); ++i) bytes[at + i] = put[i];
    return bytes;
}

std::vector<unsigned char> cut(std::vector<unsigned char> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

class WavFault : public testing::TestWithParam<BadWav> {};

TEST_P(WavFault, IsRefusedWithTheReason) {
    rb::AudioClip clip;
    std::string problem;
    EXPECT_FALSE(rb::parse_wav(GetParam().bytes, clip, problem));
    EXPECT_NE(problem.find(GetParam().says), std::string::npos) << problem;
    // A refused file must leave nothing in the clip, also when part of its samples could have been
    // read, as in the truncated case.
    EXPECT_TRUE(clip.samples.empty());
}

// The format chunk starts at byte 12; its fields at 20 (format), 22 (channels), 34 (bits).
INSTANTIATE_TEST_SUITE_P(
    Wav, WavFault,
    testing::Values(BadWav{"empty", {}, "not a WAV file"}, BadWav{"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a WAV file"},
                    BadWav{"truncated_data", cut(good_wav(), 48), "truncated"},
                    BadWav{"chunk_size_past_the_end", with(good_wav(), 16, {0xff, 0xff, 0xff, 0x7f}), "truncated"},
                    BadWav{"float_samples", with(good_wav(), 20, {3, 0}), "not PCM 16-bit"},
                    BadWav{"eight_bits", with(good_wav(), 34, {8, 0}), "not PCM 16-bit"},
                    BadWav{"three_channels", with(good_wav(), 22, {3, 0}), "not PCM 16-bit"},
                    BadWav{"no_format", with(good_wav(), 12, {'j', 'u', 'n', 'k'}), "data before its format"},
                    BadWav{"no_data", cut(good_wav(), 36), "no data chunk"}),
    [](const testing::TestParamInfo<BadWav>& info) { return std::string(info.param.name); });

// --- scene errors ---

struct SceneFault {
    // `entities` goes to load() as it is, and `pointer` is the JSON pointer to the faulty value
    // from the root of s.json. `name` has the same limits as in BadWav.
    const char* name;
    const char* entities;  // the scene's entity list
    const char* pointer;
    const char* says;
};

void PrintTo(const SceneFault& c, std::ostream* os) { *os << c.name; }

class AnimAudioSceneFault : public AnimAudio, public testing::WithParamInterface<SceneFault> {};

TEST_P(AnimAudioSceneFault, IsFoundWhenTheSceneIsRead) {
    // load() and not open(), because open() treats any scene error as a failure of the test.
    load(GetParam().entities);
    // Exactly one error: a fault must not set off others, such as a second complaint about a value
    // that depends on the wrong one. The pointer is compared in full, the message by a part of it.
    ASSERT_EQ(errors_.size(), 1u) << (errors_.empty() ? "no error" : errors_.front().text() + " and more");
    EXPECT_EQ(errors_[0].file, "s.json");
    EXPECT_EQ(errors_[0].pointer, GetParam().pointer);
    EXPECT_NE(errors_[0].message.find(GetParam().says), std::string::npos) << errors_[0].message;
}

// These are macros because neighbouring string literals join at compile time, which gives the
// const char* that SceneFault holds; the argument must itself be a literal. The Probe is component
// 0 and the Animator component 1, and the expected pointers rely on that order.
#define ANIMATOR(FIELDS) \
    R"([ { "name": "X", "components": [ { "type": "Probe" }, { "type": "Animator", "fields": )" FIELDS " } ] } ]"
#define STATE_EVENT(EVENT) ANIMATOR(R"({ "states": [ { "name": "Idle", "length": 1, "events": [ )" EVENT R"( ] } ] })")
// Adds the part Figure/Leg below X, so that a track has something valid to name. Cases about keys
// use it to keep the part itself out of the fault.
#define TRACK(T)                                                                                                         \
    R"([ { "name": "X", "components": [ { "type": "Probe" }, { "type": "Animator", "fields": { "states": [ { "name": "Idle", "length": 1, "tracks": [ )" T R"( ] } ] } } ], "children": [ { "name": "Figure", "children": [ { "name": "Leg" } ] } ] } ])"
// Offers one bool "On", one trigger "Go" and the states Idle and Run. Some expected messages list
// these names, so renaming or adding one means changing those messages too.
#define TRANSITION(T) ANIMATOR(R"({ "parameters": [ { "name": "On", "type": "bool" }, { "name": "Go", "type": "trigger" } ], "states": [ { "name": "Idle" }, { "name": "Run" } ], "transitions": [ )" T " ] }")

// Cases whose fault lies in the components themselves write out their own entity list; there the
// faulty component is number 0, and so is the index in the pointer. The clip case expects the list
// "half, one", the two clips load() writes.
INSTANTIATE_TEST_SUITE_P(
    Scene, AnimAudioSceneFault,
    testing::Values(
        SceneFault{"event_unknown_component", STATE_EVENT(R"({ "time": 0, "component": "Prob", "handler": "A" })"),
                   "/entities/0/components/1/fields/states/0/events/0/component", "unknown component type \"Prob\""},
        SceneFault{"event_no_such_handler", STATE_EVENT(R"({ "time": 0, "component": "Probe", "handler": "D" })"),
                   "/entities/0/components/1/fields/states/0/events/0/handler", "Probe has no handler \"D\""},
        SceneFault{"event_handler_takes_an_int", STATE_EVENT(R"({ "time": 0, "component": "Probe", "handler": "Take" })"),
                   "/entities/0/components/1/fields/states/0/events/0/handler", "without argument"},
        SceneFault{"event_component_not_on_the_entity", STATE_EVENT(R"({ "time": 0, "component": "Label", "handler": "A" })"),
                   "/entities/0/components/1/fields/states/0/events/0/handler", "Label has no handler"},
        SceneFault{"event_past_the_length", STATE_EVENT(R"({ "time": 1.5, "component": "Probe", "handler": "A" })"),
                   "/entities/0/components/1/fields/states/0/events/0/time", "past the state's length"},
        SceneFault{"event_without_handler", STATE_EVENT(R"({ "time": 0, "component": "Probe" })"),
                   "/entities/0/components/1/fields/states/0/events/0", "needs \"handler\""},
        SceneFault{"event_on_a_component_the_entity_lacks",
                   R"([ { "name": "X", "components": [ { "type": "Animator", "fields": { "states": [ { "name": "Idle",
                        "events": [ { "time": 0, "component": "Probe", "handler": "A" } ] } ] } } ] } ])",
                   "/entities/0/components/0/fields/states/0/events/0/component", "the animator's entity has no Probe"},
        SceneFault{"transition_to_no_state", TRANSITION(R"({ "from": "Idle", "to": "Walk" })"),
                   "/entities/0/components/1/fields/transitions/0/to", "no state named \"Walk\" (states: Idle, Run)"},
        SceneFault{"transition_from_no_state", TRANSITION(R"({ "from": "Sleep", "to": "Run" })"),
                   "/entities/0/components/1/fields/transitions/0/from", "no state named \"Sleep\""},
        SceneFault{"condition_on_no_parameter", TRANSITION(R"({ "from": "any", "to": "Run", "when": [ { "param": "Of" } ] })"),
                   "/entities/0/components/1/fields/transitions/0/when/0/param", "no parameter named \"Of\" (parameters: On, Go)"},
        SceneFault{"trigger_test_on_a_bool", TRANSITION(R"({ "from": "any", "to": "Run", "when": [ { "param": "On" } ] })"),
                   "/entities/0/components/1/fields/transitions/0/when/0", "\"On\" is a bool parameter; this test needs a trigger"},
        SceneFault{"number_test_on_a_trigger",
                   TRANSITION(R"({ "from": "any", "to": "Run", "when": [ { "param": "Go", "greater": 1 } ] })"),
                   "/entities/0/components/1/fields/transitions/0/when/0", "needs a float or an int"},
        SceneFault{"two_tests_in_a_condition",
                   TRANSITION(R"({ "from": "any", "to": "Run", "when": [ { "param": "On", "is": true, "less": 1 } ] })"),
                   "/entities/0/components/1/fields/transitions/0/when/0", "tests one of"},
        SceneFault{"exit_time_not_a_number", TRANSITION(R"({ "from": "Idle", "to": "Run", "exit_time": "end" })"),
                   "/entities/0/components/1/fields/transitions/0/exit_time", "expected a number, got a string"},
        SceneFault{"track_of_an_unknown_part", TRACK(R"({ "part": "Figure/Lge", "keys": [ { "time": 0 } ] })"),
                   "/entities/0/components/1/fields/states/0/tracks/0/part", "no part \"Figure/Lge\" under X"},
        SceneFault{"track_without_keys", TRACK(R"({ "part": "Figure/Leg", "keys": [] })"),
                   "/entities/0/components/1/fields/states/0/tracks/0/keys", "at least one"},
        SceneFault{"key_past_the_length", TRACK(R"({ "part": "Figure/Leg", "keys": [ { "time": 1.5 } ] })"),
                   "/entities/0/components/1/fields/states/0/tracks/0/keys/0/time", "past the state's length"},
        SceneFault{"keys_out_of_time_order", TRACK(R"({ "part": "Figure/Leg", "keys": [ { "time": 0.5 }, { "time": 0.2 } ] })"),
                   "/entities/0/components/1/fields/states/0/tracks/0/keys/1/time", "keys go in time order"},
        SceneFault{"key_rotation_not_three_numbers", TRACK(R"({ "part": "Figure/Leg", "keys": [ { "time": 0, "rotation": [1, 2] } ] })"),
                   "/entities/0/components/1/fields/states/0/tracks/0/keys/0/rotation", "expected [x, y, z]"},
        SceneFault{"unknown_key_key", TRACK(R"({ "part": "Figure/Leg", "keys": [ { "time": 0, "scale": [1, 1, 1] } ] })"),
                   "/entities/0/components/1/fields/states/0/tracks/0/keys/0/scale", "unknown key \"scale\""},
        SceneFault{"two_tracks_for_one_part",
                   TRACK(R"({ "part": "Figure/Leg", "keys": [ { "time": 0 } ] }, { "part": "Figure/Leg", "keys": [ { "time": 0 } ] })"),
                   "/entities/0/components/1/fields/states/0/tracks/1/part", "a second track for \"Figure/Leg\""},
        SceneFault{"negative_fade", TRANSITION(R"({ "from": "Idle", "to": "Run", "fade": -0.2 })"),
                   "/entities/0/components/1/fields/transitions/0/fade", "at least 0"},
        SceneFault{"default_state_unknown", ANIMATOR(R"({ "states": [ { "name": "Idle" } ], "default_state": "Run" })"),
                   "/entities/0/components/1/fields/default_state", "no state named \"Run\""},
        SceneFault{"parameter_of_unknown_type", ANIMATOR(R"({ "parameters": [ { "name": "P", "type": "double" } ] })"),
                   "/entities/0/components/1/fields/parameters/0/type", "unknown parameter type \"double\""},
        SceneFault{"int_parameter_with_a_fraction", ANIMATOR(R"({ "parameters": [ { "name": "P", "type": "int", "value": 1.5 } ] })"),
                   "/entities/0/components/1/fields/parameters/0/value", "expected an integer (int32)"},
        SceneFault{"state_name_a_fraction", ANIMATOR(R"({ "states": [ { "name": 1.5 } ] })"),
                   "/entities/0/components/1/fields/states/0/name", "expected a string, got a number with a fraction"},
        SceneFault{"two_states_of_one_name", ANIMATOR(R"({ "states": [ { "name": "Idle" }, { "name": "Idle" } ] })"),
                   "/entities/0/components/1/fields/states/1/name", "a second state named \"Idle\""},
        SceneFault{"looping_state_of_no_length", ANIMATOR(R"({ "states": [ { "name": "Idle", "loop": true, "length": 0 } ] })"),
                   "/entities/0/components/1/fields/states/0/length", "a looping state needs a length of at least 0.001 s"},
        SceneFault{"looping_state_shorter_than_the_least",
                   ANIMATOR(R"({ "states": [ { "name": "Idle", "loop": true, "length": 1e-38 } ] })"),
                   "/entities/0/components/1/fields/states/0/length", "a looping state needs a length of at least 0.001 s"},
        SceneFault{"state_shorter_than_the_least", ANIMATOR(R"({ "states": [ { "name": "Idle", "length": 0.0009 } ] })"),
                   "/entities/0/components/1/fields/states/0/length", "a state's length is 0 or at least 0.001 s"},
        SceneFault{"negative_speed", ANIMATOR(R"({ "states": [ { "name": "Idle", "speed": -1 } ] })"),
                   "/entities/0/components/1/fields/states/0/speed", "at least 0"},
        SceneFault{"unknown_state_key", ANIMATOR(R"({ "states": [ { "name": "Idle", "lenght": 1 } ] })"),
                   "/entities/0/components/1/fields/states/0/lenght", "unknown key \"lenght\""},
        SceneFault{"states_not_a_list", ANIMATOR(R"({ "states": { "name": "Idle" } })"), "/entities/0/components/1/fields/states",
                   "expected a list"},
        SceneFault{"unknown_clip",
                   R"([ { "name": "X", "components": [ { "type": "AudioSource", "fields": { "clip": "roar" } } ] } ])",
                   "/entities/0/components/0/fields/clip", "no sound clip \"roar\" (sounds/roar.wav) (clips: half, one)"}),
    [](const testing::TestParamInfo<SceneFault>& info) { return std::string(info.param.name); });

TEST_F(AnimAudio, BadWavInTheSoundsFolderIsASceneError) {
    // Written before load(), which reads the folder. The first four bytes are those of a real WAV
    // file, but nothing follows them, so the right beginning alone is not accepted.
    write_bytes(root_ / "sounds" / "broken.wav", {'R', 'I', 'F', 'F'});
    // An empty entity list: the error must come from reading the sounds folder, even though no
    // entity uses the clip.
    load("[]");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].file, "sounds/broken.wav");
    EXPECT_NE(errors_[0].message.find("not a WAV file"), std::string::npos);
}

TEST_F(AnimAudio, ClipLinkLeadingOutOfTheSoundsFolderIsASceneError) {
    // A valid clip, so the refusal can come only from where the link leads and not from what the
    // file holds.
    write_bytes(root_ / "outside.wav", rb::encode_wav(tone(0.1)));
    // load() has not run yet and creating a link does not create its folder, so the folder must be
    // made here.
    fs::create_directories(root_ / "sounds");
    fs::create_symlink(root_ / "outside.wav", root_ / "sounds" / "out.wav");
    load(R"([ { "name": "X", "components": [ { "type": "AudioSource", "fields": { "clip": "out" } } ] } ])");
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(errors_[0].file, "sounds/out.wav");
    EXPECT_NE(errors_[0].message.find("leaves the sounds folder"), std::string::npos);
    EXPECT_EQ(errors_[1].pointer, "/entities/0/components/0/fields/clip");  // and so there is no clip "out"
}

TEST_F(AnimAudio, AFaultAfterAComponentThatFailedIsShownAtItsOwnPlace) {
    // The first component fails on its unknown type. It must still take up its place in the list,
    // or the clip fault behind it would be reported at components/0.
    load(R"([ { "name": "X", "components": [ { "type": "Nope" },
        { "type": "AudioSource", "fields": { "clip": "roar" } } ] } ])");
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(errors_[1].pointer, "/entities/0/components/1/fields/clip");
}

}  // namespace
