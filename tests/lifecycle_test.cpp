// The order in which the engine calls component hooks: opening scenes, frames, activity,
// enabling, removal, scene changes, template copies and static members. A recorder component
// appends "Entity.hook" to one list, so each test compares the list against the order the game
// relies on.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "support/scene_lookup.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "engine/registry.h"
#include "engine/scene_file.h"
#include "engine/scenes.h"
#include "engine/settings.h"
#include "engine/transform.h"

#ifndef TEST_DATA_DIR
#error "TEST_DATA_DIR must name the tests' data directory"
#endif

namespace {

using rb::Entity;
using rb::Ref;
using Lines = std::vector<std::string>;

// Build indexes of tests/data/lifecycle/hooks/build.json.
constexpr int order_scene = 0;
constexpr int activity_scene = 1;
constexpr int removal_scene = 2;
constexpr int change_scene = 3;
constexpr int missing_scene = 4;  // null in the build
constexpr int find_scene = 5;
constexpr int statics_scene = 6;

constexpr float one_step = 0.02f;  // a frame that holds exactly one physics step

// One list shared by all recorders and the tests, so the order between entities is kept. It
// outlives any game; SetUp and frame() clear it, and a test that checks hooks called outside a
// frame clears it first.
Lines& journal() {
    static Lines lines;
    return lines;
}

// Each hook goes through note(), which writes the line first and runs act afterwards. Whatever act
// sets off is therefore listed after the hook that caused it, and tests rely on that to tell where
// in a frame something happened.
class Recorder : public rb::Component {
public:
    // A path looked up during wake: every entity of a scene exists before the first wake.
    std::string probe;
    // Notes the world pose it wakes at, rounded to whole units.
    bool show_pose = false;
    // Runs after each recorded hook, so a test can act from inside a frame step.
    std::function<void(std::string_view hook)> act;

    void wake() override {
        // The wake line comes before the probe and pose lines, so an entity with a probe reads
        // "A.wake", "A.sees B", "A.on_enable".
        note("wake");
        if (!probe.empty()) note((game().scenes().find(probe) ? "sees " : "misses ") + probe);
        if (show_pose) note("at " + rounded(transform().position()) + " facing " + rounded(transform().forward()));
    }
    void on_enable() override { note("on_enable"); }
    void start() override { note("start"); }
    void physics_step() override { note("physics_step"); }
    void update() override { note("update"); }
    void late_update() override { note("late_update"); }
    void gui() override { note("gui"); }
    void on_disable() override { note("on_disable"); }
    void on_destroy() override { note("on_destroy"); }

    // Lists the fields that scene data can set. act is not among them, as a function can only be
    // given by a test in code.
    static void describe(rb::Describe<Recorder>& d) {
        d.field<&Recorder::probe>("probe");
        d.field<&Recorder::show_pose>("show_pose");
    }

private:
    // Rounding hides the small errors that turning by quaternions leaves: a forward of (0.9999999,
    // 0, 0.0000001) reads "1 0 0", so poses can be compared as text.
    static std::string rounded(const glm::vec3& v) {
        return std::to_string(std::lround(v.x)) + " " + std::to_string(std::lround(v.y)) + " " +
               std::to_string(std::lround(v.z));
    }

    // Lines carry the entity's name, not the component's, so two recorders on one entity write
    // lines that look the same.
    void note(const std::string& hook) {
        journal().push_back(entity().name() + "." + hook);
        // act also receives the probe and pose texts, such as "sees B", so a callback has to
        // compare the hook name before it acts.
        if (act) act(hook);
    }
};

// A static member that a new game must start from its initial value.
class Counter : public rb::Component {
public:
    // One count for all Counters in the process. It stays as it is when a scene or a game goes
    // away and returns to 0 only through reset_statics().
    static inline std::int32_t woken = 0;
    static void reset_statics() { woken = 0; }
    void wake() override { ++woken; }

    static void describe(rb::Describe<Counter>& d) { d.static_field<&Counter::woken>("woken"); }
};

// Built once, on first use, with both test components added before anyone receives it. The scene
// library and every game of these tests share this one instance.
const rb::Registry& registry() {
    static const rb::Registry instance = [] {
        rb::Registry r;
        rb::register_engine_types(r);
        r.add<Recorder>("Recorder");
        r.add<Counter>("Counter");
        return r;
    }();
    return instance;
}

// Lines of `lines` that belong to entity `name`, without the name.
Lines of(const Lines& lines, std::string_view name) {
    Lines out;
    // The dot ends the name: the prefix "A." matches "A.wake" but not "A1.wake", so entities whose
    // names begin alike stay apart.
    const std::string prefix = std::string(name) + ".";
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

// Compares whole lines, so "Old1.on_destroy" does not count "Old1Kid.on_destroy".
long count(const Lines& lines, std::string_view line) { return std::count(lines.begin(), lines.end(), line); }

// Position of the first `line`, or -1.
long position(const Lines& lines, std::string_view line) {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : it - lines.begin();
}

// The lines "name.hook" for every name, hook by hook: one frame step over several entities.
Lines each(std::initializer_list<const char*> names, std::initializer_list<const char*> hooks) {
    // Hooks form the outer loop: names A, B with hooks start, update give A.start, B.start,
    // A.update, B.update. A frame that ran all steps of A before those of B would not match.
    Lines out;
    for (const char* hook : hooks)
        for (const char* name : names) out.push_back(std::string(name) + "." + hook);
    return out;
}

// Each test gets a freshly loaded library and a game with no scene opened yet, so it calls open()
// or restart() first. The usual path is to open a scene, run frame() until the starts are done,
// act, then compare the journal.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        // The journal is static, so it still holds the lines of an earlier test run in the same
        // process.
        journal().clear();
        std::vector<rb::SceneError> errors;
        library_ = rb::SceneLibrary::load(TEST_DATA_DIR "/lifecycle/hooks", registry(), errors);
        // The streamed text is evaluated only when the assertion fails, so front() is not called
        // on an empty list.
        ASSERT_TRUE(errors.empty()) << errors.front().text();
        ASSERT_NE(library_, nullptr);
        game_ = make_game();
    }

    // The sink sorts log lines into errors_ and warnings_ and drops other levels. Both lists
    // belong to the fixture and keep growing across restart(), so a test that counts lines clears
    // them first.
    std::unique_ptr<rb::Game> make_game() {
        rb::GameOptions options;
        options.log_sink = [this](rb::LogLevel level, std::string_view line) {
            if (level == rb::LogLevel::error) errors_.emplace_back(line);
            if (level == rb::LogLevel::warning) warnings_.emplace_back(line);
        };
        return std::make_unique<rb::Game>(registry(), *library_, rb::Settings{}, std::move(options));
    }
    // Replaces the game with a fresh one that has `index` open.
    void restart(int index) {
        // The old game goes before the new one is built. With the assignment alone both would
        // exist for a while, sharing the journal and the static members.
        game_.reset();
        game_ = make_game();
        open(index);
    }

    rb::Scenes& scenes() { return game_->scenes(); }
    // A failed ASSERT in a helper leaves the helper, not the test that called it; the test is
    // marked as failed but runs on.
    void open(int index) {
        ASSERT_TRUE(scenes().open_now(index));
        ASSERT_EQ(scenes().index(), index);
    }
    // Runs one frame and returns the hooks it called.
    Lines frame(float real_dt = one_step) {
        // Clearing first leaves only the hooks of this frame in the result; lines from opening a
        // scene or switching an entity before the call are lost. The journal is returned as a
        // copy, so later hooks do not change a result already taken.
        journal().clear();
        game_->frame(real_dt);
        return journal();
    }
    Entity& entity(std::string_view path) { return rb::test::entity_at(scenes(), path); }
    Recorder& rec(std::string_view path) { return rb::test::component_at<Recorder>(scenes(), path); }
    rb::TemplateRef spawned() const { return rb::TemplateRef{library_->find_template("Spawned")}; }

    // Members are destroyed from last to first, so game_ goes before the library it was built on
    // and before the lists its log sink writes to. Keep game_ below them.
    Lines errors_;
    Lines warnings_;
    std::unique_ptr<rb::SceneLibrary> library_;
    std::unique_ptr<rb::Game> game_;
};

// --- opening a scene and the order inside a frame ---

TEST_F(Lifecycle, OpeningWakesAndEnablesEveryActiveComponentInHierarchyOrderBeforeAnyStart) {
    // SetUp left the journal empty, so it now holds just what opening called. wake and on_enable
    // come as a pair for each entity before the next one is woken.
    open(order_scene);
    // A sees B during its wake: every entity exists before the first wake. Shelf is inactive.
    EXPECT_EQ(journal(), (Lines{"A.wake", "A.sees B", "A.on_enable", "A1.wake", "A1.on_enable", "A2.wake",
                                "A2.on_enable", "A2x.wake", "A2x.on_enable", "B.wake", "B.on_enable"}));
}

TEST_F(Lifecycle, FrameStartsOnceInCreationOrderThenRunsEachStepOverAllComponents) {
    open(order_scene);
    const auto names = {"A", "A1", "A2", "A2x", "B"};
    // A frame of one_step holds one physics step, so each hook appears once per entity, and all
    // starts come before the first physics step.
    EXPECT_EQ(frame(), each(names, {"start", "physics_step", "update", "late_update", "gui"}));
    // The second frame is the same without the starts.
    EXPECT_EQ(frame(), each(names, {"physics_step", "update", "late_update", "gui"}));
}

TEST_F(Lifecycle, StartsFollowCreationOrderNotHierarchyOrder) {
    open(order_scene);
    // Made after the scene's entities, but placed under A, before B in the hierarchy.
    ASSERT_NE(scenes().instantiate(spawned(), &entity("A")), nullptr);
    // Only the start lines are kept. By hierarchy the copy's starts would come ahead of B.start;
    // by creation they come last, the copy's root before its child.
    Lines starts;
    for (const std::string& line : frame())
        if (line.ends_with(".start")) starts.push_back(line);
    EXPECT_EQ(starts, (Lines{"A.start", "A1.start", "A2.start", "A2x.start", "B.start", "Spawned.start",
                             "SpawnedKid.start"}));
}

TEST_F(Lifecycle, PhysicsStepsFollowTheFixedStepOfGameTime) {
    struct Case {
        const char* what;
        float real_dt;
        float time_scale;
        int frames;
        int steps;            // over all frames
        int most_in_a_frame;
    };
    // Expected steps are the total game time divided by 0.02 s: 60 frames of 1/60 s make 1 s and
    // so 50 steps. At scale 0.001, 3000 frames give 0.05 s, which holds 2 whole steps. Where the
    // 0.1 s limit applies, each frame gives 5, so 3 frames give 15.
    const Case cases[] = {
        {"60 fps for a second", 1.0f / 60.0f, 1.0f, 60, 50, 1},
        {"50 fps for a second", 0.02f, 1.0f, 50, 50, 1},
        {"25 fps for a second", 0.04f, 1.0f, 25, 50, 2},
        {"10 fps for a second", 0.1f, 1.0f, 10, 50, 5},
        {"60 fps for 50 s at time scale 0.001", 1.0f / 60.0f, 0.001f, 3000, 2, 1},
        // A frame adds at most 0.1 s of game time to the physics: 5 steps, the rest is let go.
        {"1 fps for 3 s", 1.0f, 1.0f, 3, 15, 5},
        {"frames of 1e30 s", 1e30f, 1.0f, 2, 10, 5},
        {"50 fps at time scale 1e30", 0.02f, 1e30f, 2, 10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game for every case, so that physics time left over from one case cannot add a
        // step to the next.
        restart(order_scene);
        game_->clock().set_time_scale(c.time_scale);
        int steps = 0;
        int most = 0;
        int updates = 0;
        for (int i = 0; i < c.frames; ++i) {
            // One entity is enough here, since each physics step calls every running component
            // once. The lines of A therefore count the steps of the frame.
            const Lines a = of(frame(c.real_dt), "A");
            const int in_frame = static_cast<int>(count(a, "physics_step"));
            steps += in_frame;
            most = std::max(most, in_frame);
            updates += static_cast<int>(count(a, "update"));
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(most, c.most_in_a_frame);
        // Time scale and the physics limit must not touch update: it is counted against frames,
        // not against game time.
        EXPECT_EQ(updates, c.frames) << "update runs once a frame whatever the time scale";
    }
}

// --- activity and enabling ---

TEST_F(Lifecycle, InactiveEntityWakesWhenFirstActivatedAndChildrenFollowTheirParent) {
    open(activity_scene);
    // A disabled component wakes with its entity but is not enabled.
    EXPECT_EQ(journal(), (Lines{"Awake.wake", "Awake.on_enable", "Kid.wake", "Kid.on_enable", "Lazy.wake"}));
    // An entity that has not been active gets neither start nor steps.
    EXPECT_EQ(of(frame(), "Sleeper"), Lines{});
    EXPECT_FALSE(entity("Sleeper/Child").active_in_scene());

    journal().clear();
    // set_active calls the hooks before it returns, parent first, so they can be read from the
    // journal without running a frame.
    entity("Sleeper").set_active(true);
    // ChildOff keeps its own flag off.
    EXPECT_EQ(journal(), (Lines{"Sleeper.wake", "Sleeper.on_enable", "Child.wake", "Child.on_enable"}));
    // The starts still wait for the next frame, where they come before the first physics step, as
    // for entities that were active from the beginning.
    const Lines first = frame();
    EXPECT_EQ(of(first, "Sleeper"), (Lines{"start", "physics_step", "update", "late_update", "gui"}));
    EXPECT_EQ(of(first, "Child"), (Lines{"start", "physics_step", "update", "late_update", "gui"}));

    journal().clear();
    entity("Sleeper").set_active(false);
    EXPECT_EQ(journal(), (Lines{"Sleeper.on_disable", "Child.on_disable"}));
    // Switching off the parent leaves the child's own flag alone and changes only whether it is
    // active in the scene. That is why Child comes back with Sleeper further down.
    EXPECT_TRUE(entity("Sleeper/Child").active_self());
    EXPECT_FALSE(entity("Sleeper/Child").active_in_scene());
    EXPECT_EQ(of(frame(), "Sleeper"), Lines{});

    // Switching a child on under an inactive parent changes nothing until the parent is on.
    journal().clear();
    entity("Sleeper/ChildOff").set_active(true);
    EXPECT_EQ(journal(), Lines{});
    EXPECT_FALSE(entity("Sleeper/ChildOff").active_in_scene());
    entity("Sleeper").set_active(true);
    // Sleeper and Child have woken before and are only enabled again, while ChildOff is active in
    // the scene for the first time and wakes now.
    EXPECT_EQ(journal(), (Lines{"Sleeper.on_enable", "Child.on_enable", "ChildOff.wake", "ChildOff.on_enable"}));
    const Lines again = frame();
    EXPECT_EQ(of(again, "Sleeper"), (Lines{"physics_step", "update", "late_update", "gui"})) << "starts only once";
    EXPECT_EQ(of(again, "ChildOff"), (Lines{"start", "physics_step", "update", "late_update", "gui"}));
}

TEST_F(Lifecycle, DeactivatingAParentDisablesItsChildren) {
    open(activity_scene);
    // Runs the pending starts first, so the frame after the switch would contain only steps if the
    // entities still ran.
    frame();
    journal().clear();
    entity("Awake").set_active(false);
    EXPECT_EQ(journal(), (Lines{"Awake.on_disable", "Kid.on_disable"}));
    EXPECT_TRUE(entity("Awake/Kid").active_self());
    EXPECT_FALSE(entity("Awake/Kid").active_in_scene());
    const Lines f = frame();
    EXPECT_EQ(of(f, "Awake"), Lines{});
    EXPECT_EQ(of(f, "Kid"), Lines{});
}

TEST_F(Lifecycle, DisabledComponentGetsNoStepsAndStartsBeforeItsFirstStepOnceEnabled) {
    open(activity_scene);
    // Several frames, so that a start merely put off by a frame or two would show up as well.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(of(frame(), "Lazy"), Lines{});

    journal().clear();
    rec("Lazy").set_enabled(true);
    EXPECT_EQ(journal(), Lines{"Lazy.on_enable"});
    EXPECT_EQ(of(frame(), "Lazy"), (Lines{"start", "physics_step", "update", "late_update", "gui"}));

    journal().clear();
    rec("Lazy").set_enabled(false);
    EXPECT_EQ(journal(), Lines{"Lazy.on_disable"});
    // A disabled component drops out of every step, though its entity stays active.
    EXPECT_EQ(of(frame(), "Lazy"), Lines{});

    rec("Lazy").set_enabled(true);
    EXPECT_EQ(of(frame(), "Lazy"), (Lines{"physics_step", "update", "late_update", "gui"})) << "starts only once";
}

TEST_F(Lifecycle, ComponentEnabledDuringUpdateStartsInTheNextFrame) {
    open(activity_scene);
    // Gets the first starts out of the way, so that the one start in the later frames belongs to
    // Lazy.
    frame();
    Recorder& lazy = rec("Lazy");
    // Enables Lazy in the middle of the update step, and the check of enabled() keeps this to one
    // time. Lazy must not be picked up by the rest of that frame, or it would get late_update
    // before start.
    rec("Awake").act = [&](std::string_view hook) {
        if (hook == "update" && !lazy.enabled()) lazy.set_enabled(true);
    };
    const Lines during = frame();
    EXPECT_EQ(of(during, "Lazy"), Lines{"on_enable"}) << "no late_update or gui before its start";
    // on_enable runs inside set_enabled, so its line stands directly after the update that made
    // the call.
    EXPECT_EQ(position(during, "Lazy.on_enable"), position(during, "Awake.update") + 1);
    const Lines next = frame();
    EXPECT_EQ(of(next, "Lazy"), (Lines{"start", "physics_step", "update", "late_update", "gui"}));
    // Pending starts run ahead of everything else in a frame, including the steps of entities that
    // have long been running.
    EXPECT_EQ(next.front(), "Lazy.start");
}

TEST_F(Lifecycle, ComponentAddedToARunningEntityWakesAtOnceAndStartsInTheNextFrame) {
    open(activity_scene);
    frame();
    frame();
    journal().clear();
    // Kid now has two recorders writing under the same name. The older one started in an earlier
    // frame, so the single Kid.start counted below is that of the new one.
    entity("Awake/Kid").add_component<Recorder>();
    EXPECT_EQ(journal(), (Lines{"Kid.wake", "Kid.on_enable"}));
    EXPECT_EQ(count(frame(), "Kid.start"), 1);
}

TEST_F(Lifecycle, ComponentPassedOverEarlierInTheStartsOfAFrameStartsInTheNextFrame) {
    open(activity_scene);
    // Sleeper comes before Awake among the pending starts: when Awake's start switches it on,
    // its turn in that frame has gone by.
    rec("Awake").act = [&](std::string_view hook) {
        if (hook == "start") entity("Sleeper").set_active(true);
    };
    const Lines first = frame();
    // Enabling takes effect within the start step, but the walk over pending starts does not go
    // back for Sleeper.
    EXPECT_EQ(count(first, "Sleeper.on_enable"), 1);
    EXPECT_EQ(count(first, "Sleeper.start"), 0);
    const Lines next = frame();
    EXPECT_EQ(of(next, "Sleeper"), (Lines{"start", "physics_step", "update", "late_update", "gui"}));
    EXPECT_EQ(of(next, "Child"), (Lines{"start", "physics_step", "update", "late_update", "gui"}));

    // The same when the start switches on a component: Lazy is listed before the new one.
    Recorder* late = entity("Awake").add_component<Recorder>();
    // The new recorder starts in the next frame and enables Lazy from there. Lazy is older, so its
    // place in the list has already been passed and its start falls one frame later.
    late->act = [&](std::string_view hook) {
        if (hook == "start") rec("Lazy").set_enabled(true);
    };
    EXPECT_EQ(count(frame(), "Lazy.start"), 0);
    EXPECT_EQ(of(frame(), "Lazy"), (Lines{"start", "physics_step", "update", "late_update", "gui"}));
}

// --- removal ---

TEST_F(Lifecycle, RemovalTakesEffectAtTheEndOfTheFrameChildrenWithParents) {
    open(removal_scene);
    frame();
    // Refs turn null once their target is destroyed, so they can be tested after the removal, when
    // a plain pointer could no longer be used.
    const Ref<Entity> parent(&entity("Parent"));
    const Ref<Entity> child(&entity("Parent/Child"));
    const Ref<rb::Component> grandchild_recorder(&rec("Parent/Child/Grandchild"));
    // The removal is asked for during update and the refs are tested during gui of the same frame,
    // which shows that the entities still exist through all of its steps.
    rec("Other").act = [&](std::string_view hook) {
        if (hook == "update") scenes().remove(*parent);
        if (hook == "gui")
            journal().push_back(parent && child && grandchild_recorder ? "refs resolve" : "refs are null");
    };
    const Lines f = frame();
    // Cleared before the next frame, because the callback would dereference parent on update and
    // parent is null by then.
    rec("Other").act = nullptr;
    // The rest of the frame still runs for the removed entities; removal comes after gui.
    EXPECT_EQ(count(f, "refs resolve"), 1);
    // Parent still gets its late_update after the removal was asked for.
    EXPECT_LT(position(f, "Other.update"), position(f, "Parent.late_update"));
    EXPECT_LT(position(f, "Timer.gui"), position(f, "Parent.on_disable"));
    // Three entities with two hooks each make the last six lines. The whole tree is disabled
    // before the first on_destroy, so no entity is destroyed while another in the tree is still
    // enabled.
    const Lines tail(f.end() - 6, f.end());
    EXPECT_EQ(tail, (Lines{"Parent.on_disable", "Child.on_disable", "Grandchild.on_disable", "Parent.on_destroy",
                           "Child.on_destroy", "Grandchild.on_destroy"}));

    EXPECT_FALSE(parent);
    EXPECT_FALSE(child);
    EXPECT_FALSE(grandchild_recorder);
    EXPECT_EQ(scenes().find("Parent"), nullptr);
    const Lines after = frame();
    EXPECT_EQ(of(after, "Parent"), Lines{});
    EXPECT_EQ(of(after, "Grandchild"), Lines{});
    EXPECT_EQ(of(after, "Other"), (Lines{"physics_step", "update", "late_update", "gui"}));
}

TEST_F(Lifecycle, RemovingAnEntityTwiceOrWithItsParentDestroysItOnce) {
    open(removal_scene);
    frame();
    Entity& parent = entity("Parent");
    // Child is asked for on its own and again as part of Parent, and Parent twice. Both kinds of
    // repeat must end in a single on_disable and on_destroy.
    scenes().remove(entity("Parent/Child"));
    scenes().remove(parent);
    scenes().remove(parent);
    const Lines f = frame();
    for (const char* name : {"Parent", "Child", "Grandchild"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(count(f, std::string(name) + ".on_disable"), 1);
        EXPECT_EQ(count(f, std::string(name) + ".on_destroy"), 1);
    }
    EXPECT_EQ(scenes().find("Parent"), nullptr);
}

TEST_F(Lifecycle, EntityMovedOutOfARemovedTreeDuringItsHooksIsRemovedWithIt) {
    // Both hooks of Parent run before Child's on_destroy, so in either case Child leaves the tree
    // while it is still waiting to be destroyed.
    for (const char* hook : {"on_disable", "on_destroy"}) {
        SCOPED_TRACE(hook);
        restart(removal_scene);
        frame();
        Entity* child = &entity("Parent/Child");
        // The plain pointer is used only inside Parent's hook, while Child still exists; the ref
        // is what can be asked after the frame.
        const Ref<Entity> child_ref(child);
        rec("Parent").act = [&](std::string_view h) {
            if (h == hook) child->set_parent(nullptr);
        };
        scenes().remove(entity("Parent"));
        const Lines f = frame();
        EXPECT_EQ(count(f, "Child.on_destroy"), 1);
        EXPECT_EQ(count(f, "Grandchild.on_destroy"), 1);
        EXPECT_FALSE(child_ref);
        // A path of just "Child" looks at the top level, which is where the entity would be if
        // moving it had saved it.
        EXPECT_EQ(scenes().find("Child"), nullptr);
    }
}

TEST_F(Lifecycle, RemovedEntityIsFoundByTagUntilItsOnDestroy) {
    open(removal_scene);
    frame();
    entity("Other").set_tag("Target");
    Lines seen;
    // The lookup is made from inside the entity's own hooks, which pins down the moment at which
    // the tag stops finding it.
    rec("Other").act = [&](std::string_view hook) {
        if (hook == "on_disable" || hook == "on_destroy")
            seen.push_back(std::string(hook) + (scenes().find_by_tag("Target") ? " finds it" : " does not"));
    };
    scenes().remove(entity("Other"));
    frame();
    EXPECT_EQ(seen, (Lines{"on_disable finds it", "on_destroy does not"}));
}

TEST_F(Lifecycle, RemovingAChildLeavesItsParent) {
    open(removal_scene);
    frame();
    const Ref<Entity> child(&entity("Parent/Child"));
    scenes().remove(*child);
    // The child stays in the parent's list until the frame ends, so code that walks the children
    // in the same frame still meets it.
    EXPECT_EQ(entity("Parent").child_count(), 1u) << "not before the end of the frame";
    const Lines f = frame();
    // The parent is neither disabled nor destroyed, while Grandchild goes with the removed Child.
    EXPECT_EQ(count(f, "Parent.on_disable"), 0);
    EXPECT_EQ(count(f, "Grandchild.on_destroy"), 1);
    EXPECT_FALSE(child);
    EXPECT_EQ(entity("Parent").child_count(), 0u);
    EXPECT_EQ(of(frame(), "Parent"), (Lines{"physics_step", "update", "late_update", "gui"}));
}

TEST_F(Lifecycle, DelayedRemovalHappensAtTheEndOfTheFrameInWhichTheDelayOfGameTimePassed) {
    struct Case {
        const char* what;
        float time_scale;
        float delay;       // [s of game time]
        bool from_update;  // asked for during the first frame's update (game time 0.25 s scaled)
        int frame;         // the frame at whose end the entity is gone
    };
    // Frames of 0.25 s real time: exact in binary, so the boundaries are exact.
    const Case cases[] = {
        {"no delay", 1.0f, 0.0f, false, 1},
        {"negative delay counts as none", 1.0f, -1.0f, false, 1},
        {"delay ending on a frame's time", 1.0f, 0.5f, false, 2},
        {"delay ending inside a frame", 1.0f, 0.6f, false, 3},
        {"half time scale", 0.5f, 0.25f, false, 2},
        {"half time scale, delay inside a frame", 0.5f, 0.6f, false, 5},
        {"asked for during a frame", 1.0f, 0.5f, true, 3},
    };
    // The entity goes in the first frame whose game time reaches the delay. At 0.25 s a frame, 0.6
    // s lies between 0.5 and 0.75, so frame 3. At half scale a frame adds 0.125 s: four frames
    // give 0.5, the fifth 0.625. Asked for during frame 1, at 0.25 s, a delay of 0.5 s ends at
    // 0.75 s, frame 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart(removal_scene);
        game_->clock().set_time_scale(c.time_scale);
        const Ref<Entity> timer(&entity("Timer"));
        if (c.from_update)
            rec("Other").act = [&, done = false](std::string_view hook) mutable {
                // Only the first update asks. Later ones would ask again, and after the removal
                // they would dereference a null ref.
                if (hook != "update" || done) return;
                done = true;
                scenes().remove(*timer, c.delay);
            };
        else scenes().remove(*timer, c.delay);
        // Six frames go past the latest case, which ends in frame 5, so a second on_destroy or one
        // that comes too late would be noticed.
        for (int f = 1; f <= 6; ++f) {
            const Lines lines = frame(0.25f);
            EXPECT_EQ(static_cast<bool>(timer), f < c.frame) << "after frame " << f;
            EXPECT_EQ(count(lines, "Timer.on_destroy"), f == c.frame ? 1 : 0) << "after frame " << f;
        }
    }
}

// --- scene changes ---

TEST_F(Lifecycle, SceneChangeHappensAtTheEndOfTheFrameKeepingSurvivors) {
    open(change_scene);
    scenes().keep_on_scene_change(entity("Keeper/KeeperKid"));  // keeps its top-level entity
    // Lets the keepers start in the old scene, so that a second start after the change would stand
    // out.
    frame();
    const Ref<Entity> old(&entity("Old1"));
    const Ref<rb::Component> keeper(&rec("Keeper"));
    rec("Old1").act = [&](std::string_view hook) {
        // request_open only notes the change. late_update of the same frame still has to see the
        // old index, which the extra journal line records.
        if (hook == "update") scenes().request_open(order_scene);
        if (hook == "late_update") journal().push_back("open index " + std::to_string(scenes().index()));
    };
    const Lines f = frame();

    EXPECT_EQ(count(f, "open index " + std::to_string(change_scene)), 1) << "the old scene is open until the frame ends";
    const long first_disable = position(f, "Old1.on_disable");
    ASSERT_GE(first_disable, 0);
    // The old scene gets its full frame, gui included, before the first of its entities is
    // disabled.
    EXPECT_LT(position(f, "Old2.gui"), first_disable);
    for (const char* name : {"Old1", "Old1Kid", "Old2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(count(f, std::string(name) + ".on_destroy"), 1);
    }
    for (const char* name : {"Keeper", "KeeperKid"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(count(f, std::string(name) + ".on_disable"), 0);
        EXPECT_EQ(count(f, std::string(name) + ".on_destroy"), 0);
    }
    // The new scene opens after every old entity is gone.
    const Lines opened = {"A.wake", "A.sees B", "A.on_enable", "A1.wake", "A1.on_enable", "A2.wake",
                          "A2.on_enable", "A2x.wake", "A2x.on_enable", "B.wake", "B.on_enable"};
    // The comparison below steps back from the end by this many lines, which needs a journal at
    // least that long.
    ASSERT_GE(f.size(), opened.size());
    // Opening the new scene is the last thing the frame does: its entities wake and are enabled in
    // it, but their starts wait for the next frame.
    EXPECT_EQ(Lines(f.end() - static_cast<long>(opened.size()), f.end()), opened);
    EXPECT_LT(position(f, "Old2.on_destroy"), position(f, "A.wake"));

    EXPECT_EQ(scenes().index(), order_scene);
    EXPECT_FALSE(old);
    EXPECT_TRUE(keeper);
    EXPECT_NE(scenes().find("Keeper/KeeperKid"), nullptr);
    const Lines next = frame();
    // The survivor goes on with its steps and does not start a second time.
    EXPECT_EQ(of(next, "Keeper"), (Lines{"physics_step", "update", "late_update", "gui"}));
    EXPECT_EQ(next.front(), "A.start");
}

TEST_F(Lifecycle, CopyAskedForWhileTheSceneClosesIsNotMade) {
    // A removal in a frame may still make copies; the hooks of a closing scene (a scene change,
    // with survivors kept or not, or quitting) may not, whether or not a parent survives.
    enum class Closing { removal, change, change_under_survivor, quit };
    for (const Closing how : {Closing::removal, Closing::change, Closing::change_under_survivor, Closing::quit}) {
        SCOPED_TRACE(static_cast<int>(how));
        restart(change_scene);
        frame();
        // Warnings pile up in the fixture over the four cases, so each case begins with an empty
        // list.
        warnings_.clear();
        scenes().keep_on_scene_change(entity("Keeper"));
        Entity* parent = how == Closing::change_under_survivor ? &entity("Keeper") : nullptr;
        bool asked = false;
        // Begins as a pointer that is not null, so a null afterwards proves that instantiate
        // returned it. The value is only compared, not followed.
        Entity* copy = &entity("Old2");
        // on_destroy of a child runs in the middle of taking the tree apart, so a copy made here
        // would enter a scene that is on its way out.
        rec("Old1/Old1Kid").act = [&](std::string_view hook) {
            if (hook != "on_destroy") return;
            asked = true;
            copy = scenes().instantiate(spawned(), parent);
        };
        // The same hook is reached in three ways: a plain removal, where the scene stays, closing
        // with no scene to follow, and a change to another scene.
        if (how == Closing::removal) scenes().remove(entity("Old1"));
        else if (how == Closing::quit) scenes().close();
        else scenes().request_open(order_scene);
        const Lines f = frame();
        ASSERT_TRUE(asked);
        if (how == Closing::removal) {
            // A removal does not close the scene, so here the copy is made and nothing is logged.
            EXPECT_NE(copy, nullptr);
            EXPECT_NE(scenes().find("Spawned"), nullptr);
            EXPECT_EQ(warnings_, Lines{});
            continue;
        }
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(count(f, "Spawned.wake"), 0);
        EXPECT_EQ(scenes().find("Spawned"), nullptr);
        EXPECT_EQ(scenes().find("Keeper/Spawned"), nullptr);
        // One request gives exactly one warning, and it names the template.
        EXPECT_EQ(warnings_, Lines{"a copy of Spawned was asked for while the scene closes; nothing was made"});
        // Copies are made again once the next scene is open.
        if (how != Closing::quit) {
            EXPECT_NE(scenes().instantiate(spawned()), nullptr);
            // Still the one warning from before, so the ban on copies ended with the change.
            EXPECT_EQ(warnings_.size(), 1u);
        }
    }
}

TEST_F(Lifecycle, OpeningAnIndexWithNoSceneLogsAnErrorAndKeepsTheOpenScene) {
    open(change_scene);
    frame();
    // An entry that is null in the build, an index past the end and a negative one must all be
    // refused in the same way.
    for (const int index : {missing_scene, 99, -1}) {
        SCOPED_TRACE(index);
        errors_.clear();
        scenes().request_open(index);
        // The error is logged by request_open itself, not at the end of the frame, so it can be
        // counted before a frame runs.
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find(std::to_string(index)), std::string::npos) << errors_[0];
        // A refused request leaves nothing pending: this frame ends without a change and the old
        // entities keep stepping.
        const Lines f = frame();
        EXPECT_EQ(count(f, "Old1.on_destroy"), 0);
        EXPECT_EQ(of(f, "Old1"), (Lines{"physics_step", "update", "late_update", "gui"}));
        EXPECT_EQ(scenes().index(), change_scene);

        errors_.clear();
        journal().clear();
        EXPECT_FALSE(scenes().open_now(index));
        EXPECT_EQ(errors_.size(), 1u);
        // open_now must refuse before it touches the open scene, so not one hook of it is called.
        EXPECT_EQ(journal(), Lines{});
        EXPECT_EQ(scenes().index(), change_scene);
    }
}

// --- copies of templates ---

TEST_F(Lifecycle, CopyMadeDuringUpdateWakesAtOnceAndStartsBeforeItsFirstStep) {
    open(order_scene);
    frame();
    Entity* copy = nullptr;
    // The check of copy limits this to one copy, although A is updated in every later frame too.
    rec("A").act = [&](std::string_view hook) {
        if (hook == "update" && !copy) copy = scenes().instantiate(spawned());
    };
    const Lines during = frame();
    ASSERT_NE(copy, nullptr);
    // instantiate runs the copy's first hooks before it returns, so they begin on the line after
    // A.update. Two entities with wake and on_enable each make four lines.
    const long made = position(during, "A.update") + 1;
    EXPECT_EQ(Lines(during.begin() + made, during.begin() + made + 4),
              (Lines{"Spawned.wake", "Spawned.on_enable", "SpawnedKid.wake", "SpawnedKid.on_enable"}));
    EXPECT_EQ(of(during, "Spawned"), (Lines{"wake", "on_enable"})) << "no step before its start";
    EXPECT_EQ(of(during, "SpawnedKid"), (Lines{"wake", "on_enable"}));

    const Lines next = frame();
    // The starts of the copy lead the next frame, root before child, ahead of the physics steps of
    // older entities.
    EXPECT_EQ(Lines(next.begin(), next.begin() + 2), (Lines{"Spawned.start", "SpawnedKid.start"}));
    EXPECT_EQ(of(next, "Spawned"), (Lines{"start", "physics_step", "update", "late_update", "gui"}));
}

TEST_F(Lifecycle, CopyPlacedAtAPoseWakesThere) {
    open(order_scene);
    frame();
    Entity& parent = entity("B");
    // B is moved and turned so that world and local poses differ. With the given pose read as
    // local and B unscaled, the copy would stand at -3 0 3 facing 0 0 1.
    parent.transform().set_local_position({1, 0, 0});
    parent.transform().set_local_rotation(rb::Transform::euler_to_quat({0, -90, 0}));
    // The null needs the cast, since all items of a braced list in a range loop must have one
    // type.
    for (Entity* under : {static_cast<Entity*>(nullptr), &parent}) {
        SCOPED_TRACE(under ? "under a turned parent" : "at the top level");
        journal().clear();
        const Entity* copy = scenes().instantiate(rb::TemplateRef{library_->find_template("Placed")}, {3, 0, 4},
                                                  rb::Transform::euler_to_quat({0, 90, 0}), under);
        ASSERT_NE(copy, nullptr);
        // The pose is a world pose, the same under either parent, and it is in place before wake
        // rather than set afterwards.
        EXPECT_EQ(journal(), (Lines{"Placed.wake", "Placed.at 3 0 4 facing 1 0 0", "Placed.on_enable"}));
    }
}

TEST_F(Lifecycle, CopyUnderAnInactiveParentWakesWhenTheParentIsActivated) {
    open(order_scene);
    frame();
    journal().clear();
    Entity* copy = scenes().instantiate(spawned(), &entity("Shelf"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(journal(), Lines{});
    // The copy's own flag does not matter here; the inactive Shelf above it keeps it out of the
    // scene.
    EXPECT_FALSE(copy->active_in_scene());
    // Activation reaches the copy as it would a child from the scene file: Shelf first, then
    // Spawned, then its child, each waking for the first time.
    entity("Shelf").set_active(true);
    EXPECT_EQ(journal(), (Lines{"Shelf.wake", "Shelf.on_enable", "Spawned.wake", "Spawned.on_enable", "SpawnedKid.wake",
                                "SpawnedKid.on_enable"}));
}

// --- static members ---

TEST_F(Lifecycle, StaticMembersOutliveSceneChangesAndStartOverInEveryNewGame) {
    open(statics_scene);
    EXPECT_EQ(Counter::woken, 2) << "the inactive one does not wake";
    // Asking for the scene that is already open still closes and reopens it. Its two active
    // counters wake again and add to the count, which goes from 2 to 4.
    scenes().request_open(statics_scene);
    frame();
    EXPECT_EQ(Counter::woken, 4);

    game_.reset();
    game_ = make_game();
    // Read before any scene is open, so the 0 comes from replacing the game and not from opening a
    // scene.
    EXPECT_EQ(Counter::woken, 0);
    open(statics_scene);
    EXPECT_EQ(Counter::woken, 2);
}

// --- finding ---

TEST_F(Lifecycle, FindByPathTakesTheFirstFullMatchInHierarchyOrder) {
    open(find_scene);
    const auto& roots = scenes().roots();
    // The roots are indexed below, so their number is asserted first.
    ASSERT_EQ(roots.size(), 4u);
    Entity& car1 = *roots[0];
    Entity& car2 = *roots[1];
    struct Case {
        const char* path;
        Entity* expected;
    };
    const Case cases[] = {
        {"Car", &car1},
        {"Car/Wheel", car1.child(0)},
        {"Car/Wheel/Nut", car1.child(1)->child(0)},  // the first Wheel has no Nut
        {"Car/Wheel/Bolt", car2.child(0)->child(0)},  // only under the second Car
        {"Wheel", nullptr},                           // paths start at the top level
        {"Car/Nut", nullptr},
        {"Nope", nullptr},
        {"", nullptr},
        {"Car/", nullptr},
    };
    // Entities are compared by address, because the names repeat. The search has to go back when a
    // match leads nowhere: for "Car/Wheel/Bolt" it tries both wheels of the first Car before it
    // moves on to the second.
    for (const Case& c : cases) EXPECT_EQ(scenes().find(c.path), c.expected) << c.path;
}

TEST_F(Lifecycle, FindByTagAndCountByTagSeeActiveEntitiesOnly) {
    open(find_scene);
    const auto& roots = scenes().roots();
    Entity& car1 = *roots[0];
    Entity& car2 = *roots[1];
    // Ghost has its own flag off; Garage/Spare sits under an inactive parent.
    EXPECT_EQ(scenes().count_by_tag("Wheel"), 3);
    EXPECT_EQ(scenes().find_by_tag("Wheel"), car1.child(0));
    EXPECT_EQ(scenes().find_by_tag("Player"), &car1);
    EXPECT_EQ(scenes().count_by_tag("wheel"), 0) << "tags are case-sensitive";
    EXPECT_EQ(scenes().find_by_tag("Nope"), nullptr);

    // Switching off the first car hides its two wheels along with it, so the count drops from 3 to
    // 1 and both lookups move on to the second car.
    car1.set_active(false);
    EXPECT_EQ(scenes().count_by_tag("Wheel"), 1);
    EXPECT_EQ(scenes().find_by_tag("Wheel"), car2.child(0));
    EXPECT_EQ(scenes().find_by_tag("Player"), &car2);

    entity("Garage").set_active(true);
    // Spare counts as soon as Garage is active, which makes two with the wheel of the second car.
    EXPECT_EQ(scenes().count_by_tag("Wheel"), 2);

    scenes().remove(car2);
    EXPECT_EQ(scenes().count_by_tag("Player"), 1) << "removal waits for the end of the frame";
    frame();
    EXPECT_EQ(scenes().count_by_tag("Player"), 0);
    EXPECT_EQ(scenes().find_by_tag("Player"), nullptr);
    // With the first car off and the second one gone, Spare is the only active wheel left.
    EXPECT_EQ(scenes().find_by_tag("Wheel"), scenes().find("Garage/Spare"));
}

// The first active entity with the tag in hierarchy order, walked out in full.
Entity* first_tagged(const std::vector<std::unique_ptr<Entity>>& level, std::string_view tag) {
    for (const auto& e : level) {
        // An entity is tested before its children, and its children before its next sibling.
        // Inactive branches are walked as well, but active_in_scene() is false for everything in
        // them, so they yield nothing.
        if (e->active_in_scene() && e->tag() == tag) return e.get();
        if (Entity* found = first_tagged(e->children(), tag)) return found;
    }
    return nullptr;
}

TEST_F(Lifecycle, FindByTagKeepsUpWithEveryChangeOfTheScene) {
    open(find_scene);
    // As many tags as the scenes keep answers for, so each step finds the last step's answers
    // kept; one step asks two more, which push kept answers out.
    const char* tags[] = {"Player", "Wheel", "Spare", "Enemy"};
    const char* more[] = {"Untagged", "Nope"};
    // Compares the scenes' answers with a fresh walk of the tree. Each tag is asked twice, because
    // the first call may have to search again after a change while the second can use the answer
    // just kept.
    auto agrees = [&](const char* after) {
        for (const char* tag : tags) {
            Entity* expected = first_tagged(scenes().roots(), tag);
            EXPECT_EQ(scenes().find_by_tag(tag), expected) << tag << " after " << after;
            EXPECT_EQ(scenes().find_by_tag(tag), expected) << tag << " asked again after " << after;
        }
    };
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // Both references are taken once and used by several steps. car2 must not be used after the
    // step that removes it, nor car1 after the scene is opened again.
    Entity& car1 = *scenes().roots()[0];
    Entity& car2 = *scenes().roots()[1];
    // The steps build on each other and their order matters. The first changes nothing and only
    // gets answers kept; the others each alter something a kept answer depends on: tag, parent,
    // activity, or whether the entity exists.
    const Step steps[] = {
        {"nothing", [] {}},
        {"two more tags asked", [&] {
             for (const char* tag : more)
                 EXPECT_EQ(scenes().find_by_tag(tag), first_tagged(scenes().roots(), tag)) << tag;
         }},
        {"a wheel retagged", [&] { car2.child(0)->set_tag("Spare"); }},
        {"the first player retagged", [&] { car1.set_tag("Enemy"); }},
        {"the first wheel moved to the top level", [&] { car1.child(0)->set_parent(nullptr); }},
        {"a spare moved under the first car", [&] { scenes().find("Garage/Spare")->set_parent(&car1); }},
        {"an inactive entity switched on", [&] { entity("Ghost").set_active(true); }},
        {"a copy made", [&] { scenes().instantiate(spawned()); }},
        {"the first car switched off", [&] { car1.set_active(false); }},
        {"the second car removed", [&] {
             scenes().remove(car2);
             // The removal happens only at the end of a frame, so one has to run before the
             // answers can change.
             frame();
         }},
        {"the first car switched on again", [&] { car1.set_active(true); }},
        {"the scene opened again", [&] { open(find_scene); }},
    };
    // The tags are asked after every step, not just at the end, so an outdated answer is reported
    // under the step that caused it.
    for (const Step& step : steps) {
        step.act();
        agrees(step.name);
    }
}

}  // namespace
