// Every kind of scene change reaches every cache that depends on it: after each change, what
// the caches answer (the tag lookups, the camera list, the state digest's memo, the pending
// starts, the world versions) is what a fresh look at the scene gives.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "app/state_digest.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "engine/registry.h"
#include "engine/render/camera.h"
#include "engine/scene_changes.h"
#include "engine/scene_file.h"
#include "engine/scenes.h"
#include "engine/settings.h"
#include "support/scene_lookup.h"

#ifndef TEST_DATA_DIR
#error "TEST_DATA_DIR must name the tests' data directory"
#endif

namespace {

using rb::Entity;

// Something to start: the pending starts must reach it.
class Starter : public rb::Component {
public:
    // The counter records that the start was reached; whether a start was owed is judged from the
    // component's phase in expect_startable_started.
    void start() override { ++starts; }
    int starts = 0;
};

// Built by the lambda on the first call and then shared by each game the fixture makes. Starter is
// added before the const instance exists, so no test can change the types later.
const rb::Registry& registry() {
    static const rb::Registry instance = [] {
        rb::Registry r;
        rb::register_engine_types(r);
        r.add<Starter>("Starter");
        return r;
    }();
    return instance;
}

// Walks depth first, parent before children and siblings in list order, and drops a whole subtree
// at the first inactive entity. The order is part of the check: the first tagged entity met here
// is the one find_by_tag must return.
template <class Visit>
void visit_active(const std::vector<std::unique_ptr<Entity>>& level, const Visit& visit) {
    for (const auto& e : level) {
        if (!e->active_in_scene()) continue;
        visit(*e);
        visit_active(e->children(), visit);
    }
}

// Same order as visit_active but without the skip, so poses are recorded and compared for inactive
// entities too.
template <class Visit>
void visit_all(const std::vector<std::unique_ptr<Entity>>& level, const Visit& visit) {
    for (const auto& e : level) {
        visit(*e);
        visit_all(e->children(), visit);
    }
}

// The helpers are public because the case table's lambdas call them through a ChangeReach&, and a
// test class derived from this one may not reach protected members through a reference to its
// base.
class ChangeReach : public ::testing::Test {
public:
    void SetUp() override {
        std::vector<rb::SceneError> errors;
        // The message calls errors.front(), which is evaluated only when the assertion fails, that
        // is, when the list has an entry.
        library_ = rb::SceneLibrary::load(TEST_DATA_DIR "/scene_changes", registry(), errors);
        ASSERT_TRUE(errors.empty()) << errors.front().text();
    }
    // A new game with the scene open and its first frame run.
    void restart() {
        // Destroys the old game before the new one is built; the assignment alone would build the
        // new one first and have both alive for a while.
        game_.reset();
        game_ = std::make_unique<rb::Game>(registry(), *library_, rb::Settings{}, rb::GameOptions{});
        ASSERT_TRUE(scenes().open_now(0));
        frame();
    }

    rb::Scenes& scenes() { return game_->scenes(); }
    void frame() { game_->frame(0.02f); }
    Entity& entity(std::string_view path) { return rb::test::entity_at(scenes(), path); }
    // A template with components, and one without: its copy changes the scene by joining alone.
    rb::TemplateRef drone() const { return rb::TemplateRef{library_->find_template("Drone")}; }
    rb::TemplateRef beacon() const { return rb::TemplateRef{library_->find_template("Beacon")}; }

    // Asks every cache once, so each holds an answer from before the change.
    void fill_caches() {
        // The answers are dropped on purpose: the calls matter for what they leave in the caches,
        // so that a change which fails to reach one shows up later as a stale answer.
        for (const char* tag : tags) scenes().find_by_tag(tag);
        rb::active_camera(scenes());
        rb::StateDigest::of(*game_, memo_);
        // The keys are addresses of entities. Those of the previous game are gone and their
        // addresses may be used again, so old entries must not survive.
        poses_.clear();
        visit_all(scenes().roots(), [&](Entity& e) {
            poses_[&e] = {e.transform().position(), e.transform().world_version()};
        });
    }

    // What a fresh look at the scene says, against what the caches say.
    void expect_caches_agree(const std::string& after) {
        for (const char* tag : tags) {
            // Stays null when no active entity carries the tag, and the lookup must then answer
            // null as well.
            Entity* first = nullptr;
            visit_active(scenes().roots(), [&](Entity& e) {
                if (!first && e.tag() == tag) first = &e;
            });
            EXPECT_EQ(scenes().find_by_tag(tag), first) << "the first " << tag << " after " << after;
        }
        // The comparison is strict, so among enabled cameras of equal depth the first in walking
        // order is kept.
        rb::Camera* best = nullptr;
        visit_active(scenes().roots(), [&](Entity& e) {
            for (const auto& c : e.components())
                if (auto* camera = dynamic_cast<rb::Camera*>(c.get()); camera && camera->enabled())
                    if (!best || camera->depth > best->depth) best = camera;
        });
        EXPECT_EQ(rb::active_camera(scenes()), best) << "the drawing camera after " << after;
        // One digest may reuse what the memo holds and the other is computed without it; they
        // agree only if the change made the memo drop its outdated parts.
        EXPECT_EQ(rb::StateDigest::of(*game_, memo_), rb::StateDigest::of(*game_)) << "the digest after " << after;
        visit_all(scenes().roots(), [&](Entity& e) {
            // An entity made by the change has no recorded pose and is skipped, and so is one that
            // did not move: a version that rose without a move is no error here.
            const auto before = poses_.find(&e);
            if (before == poses_.end()) return;
            if (e.transform().position() == before->second.position) return;
            EXPECT_GT(e.transform().world_version(), before->second.world_version)
                << "the world version of " << e.name() << ", which moved, after " << after;
        });
    }

    // No component that may start is left unstarted by a frame.
    void expect_startable_started(const std::string& after) {
        // The three conditions together mean a start was owed. A component that is switched off,
        // or sits on an inactive entity, may stay woken for any number of frames.
        visit_all(scenes().roots(), [&](Entity& e) {
            for (const auto& c : e.components())
                EXPECT_FALSE(c->phase() == rb::Phase::woken && c->enabled() && e.active_in_scene())
                    << "a component of " << e.name() << " left unstarted after " << after;
        });
    }

protected:
    static constexpr const char* tags[] = {"Player", "Wheel", "Untagged"};
    struct Pose {
        glm::vec3 position;
        std::uint64_t world_version;
    };
    std::unique_ptr<rb::SceneLibrary> library_;
    std::unique_ptr<rb::Game> game_;
    rb::StateDigest::Memo memo_;
    std::map<const Entity*, Pose> poses_;
};

TEST_F(ChangeReach, EveryKindOfChangeReachesEveryCacheThatDependsOnIt) {
    struct Case {
        rb::SceneChange kind;
        const char* what;
        void (*act)(ChangeReach& t);
    };
    // Each act is a plain function pointer, so the lambdas capture nothing and work on the fixture
    // passed in. Paths such as "Rig/Arm" must exist in the scene under TEST_DATA_DIR.
    const Case cases[] = {
        {rb::SceneChange::joined, "a copy without components is made at the top level",
         [](ChangeReach& t) { t.scenes().instantiate(t.beacon()); }},
        {rb::SceneChange::left, "the first player is removed",
         [](ChangeReach& t) {
             t.scenes().remove(t.entity("Rig"));
             t.frame();
         }},
        {rb::SceneChange::detached, "an arm moves to the top level without keeping its world pose",
         [](ChangeReach& t) { t.entity("Rig/Arm").set_parent(nullptr, false); }},
        {rb::SceneChange::child_added, "a copy without components is made under the second player",
         [](ChangeReach& t) { t.scenes().instantiate(t.beacon(), &t.entity("Spare")); }},
        {rb::SceneChange::component_added, "a copy with a camera is made under the second player",
         [](ChangeReach& t) { t.scenes().instantiate(t.drone(), &t.entity("Spare")); }},
        {rb::SceneChange::activity, "the first player is switched off",
         [](ChangeReach& t) { t.entity("Rig").set_active(false); }},
        {rb::SceneChange::own_flag, "a child of an inactive entity is switched off",
         [](ChangeReach& t) { t.entity("Shed/Loft").set_active(false); }},
        {rb::SceneChange::tag, "the first player takes another tag",
         [](ChangeReach& t) { t.entity("Rig").set_tag("Enemy"); }},
        {rb::SceneChange::component_added, "a camera and a starter join the second player",
         [](ChangeReach& t) {
             t.entity("Spare").add_component<rb::Camera>()->depth = 9.0f;
             t.entity("Spare").add_component<Starter>();
         }},
        {rb::SceneChange::component_switched, "the drawing camera is switched off",
         [](ChangeReach& t) { t.entity("Rig").get_component<rb::Camera>()->set_enabled(false); }},
        {rb::SceneChange::unstarted_switched, "a starter that never started is switched on",
         [](ChangeReach& t) { t.entity("Spare").get_component<Starter>()->set_enabled(true); }},
        {rb::SceneChange::pose, "the first player moves",
         [](ChangeReach& t) { t.entity("Rig").transform().set_local_position({4, 0, 0}); }},
    };
    // The twelve rows hold eleven kinds, component_added twice, so the assertion needs one row
    // more than there are kinds. With a count of 12 it reads 12 > 12 and the build fails until a
    // row is added.
    static_assert(std::size(cases) > static_cast<std::size_t>(rb::SceneChange::count), "a case for every kind");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // The caches, filled; a quiet frame, so the pending starts know nothing can start.
        fill_caches();
        frame();
        // The quiet frame may itself have changed poses or dropped answers, so everything is asked
        // again right before the change.
        fill_caches();
        c.act(*this);
        // Checked once before a frame runs, since a frame could refresh a stale cache and hide the
        // miss, and once after it. Starts are checked only after the frame, which is what runs
        // them.
        expect_caches_agree(c.what);
        frame();
        expect_caches_agree(std::string(c.what) + " and a frame");
        expect_startable_started(c.what);
    }
}

}  // namespace
