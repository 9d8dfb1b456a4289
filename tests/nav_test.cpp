// Navigation: the mesh built from triangles, the cache kept beside it, and agents on the crowd:
// reaching a destination around an obstacle, off the mesh, an unreachable destination, stopping,
// switching off, avoiding each other.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <glm/geometric.hpp>
#include <recastnavigation/DetourNavMesh.h>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_builder.h"
#include "engine/nav/nav_mesh_cache.h"
#include "engine/nav/navigation.h"
#include "engine/registry.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"
#include "support/scene_lookup.h"
#include "support/temp_dir.h"

#ifndef TEST_DATA_DIR
#error "TEST_DATA_DIR must name the tests' data directory"
#endif

namespace {

namespace fs = std::filesystem;

// Feeds hand-made ground triangles to the engine's navigation and checks the mesh, the crowd of
// agents and the cache files that result. Most cases put planes and boxes into a Triangles, build
// the mesh on a freshly opened scene 0, give agents destinations and then step the game at 60
// frames per second, because agents move while frames run. Positions are read back from the
// entities and problems from the warnings the log sink collects. The scene library is shared by
// the fixture's cases, while the game, the cache folder and the warnings belong to one case. The
// mesh has to be built after the scene is opened, since opening a scene drops the mesh before it.
struct Triangles {
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;

    // A flat square from `lo` to `hi` (x and z) at height y.
    void plane(float x0, float z0, float x1, float z1, float y = 0.0f) {
        // Indices count from the vertices already present, so shapes can be added in any number
        // and order to one mesh.
        const int b = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}});
        // The order b, b+2, b+1 makes the normal point up: for a unit square, (1,0,1) × (1,0,0) =
        // (0,1,0). The second triangle winds the same way.
        indices.insert(indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
    }
    // An axis-aligned box standing on the ground.
    void box(const glm::vec3& lo, const glm::vec3& hi) {
        const int b = static_cast<int>(vertices.size());
        // The bits of i choose the corner: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 (binary
        // 101) is hi.x, lo.y, hi.z. The face table below relies on this numbering.
        for (int i = 0; i < 8; ++i)
            vertices.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        // Each four-cornered face is split along its f[0]–f[2] diagonal, so a box adds 12
        // triangles, or 36 indices.
        for (const auto& f : faces) indices.insert(indices.end(), {b + f[0], b + f[1], b + f[2], b + f[0], b + f[2], b + f[3]});
    }
};

// The ground of most cases: 30 × 30 m with a wall across the middle (x = -0.5…0.5, z = -6…6).
Triangles walled_ground() {
    Triangles t;
    t.plane(-15, -15, 15, 15);
    // The wall ends at z = -6 and 6 while the ground goes on to 15, which leaves a way round of
    // about 9 m at either end.
    t.box({-0.5f, 0, -6}, {0.5f, 3, 6});
    return t;
}

// Loads the scene data once for the suite and gives each case its own game, so changes to agents,
// mesh or cache do not carry over from one case to the next.
class Nav : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<rb::SceneError> errors;
        // The raw pointer takes ownership here, and TearDownTestSuite deletes it.
        library_ = rb::SceneLibrary::load(TEST_DATA_DIR "/nav", rb::game_registry(), errors).release();
        ASSERT_TRUE(errors.empty()) << errors.front().text();
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }

    void SetUp() override {
        // A failed assertion in SetUpTestSuite leaves that function but does not by itself keep
        // the cases from running, so the pointer is checked before it is dereferenced below.
        ASSERT_NE(library_, nullptr);
        rb::GameOptions options;
        // Just the warning level is collected: the cases count these lines exactly, and info lines
        // would upset the counts.
        options.log_sink = [this](rb::LogLevel level, std::string_view line) {
            if (level == rb::LogLevel::warning) warnings_.emplace_back(line);
        };
        // With a folder that starts empty for the case, its first build has no file to read and
        // must report `built`, not `cache`.
        options.nav_cache_dir = cache_.path().string();
        game_ = std::make_unique<rb::Game>(rb::game_registry(), *library_, rb::Settings{}, std::move(options));
        // Scene 0 brings the agents but no mesh; the cases add the ground themselves.
        ASSERT_TRUE(game_->scenes().open_now(0));
    }

    rb::Navigation& nav() { return game_->navigation(); }
    rb::Entity& entity(std::string_view path) { return rb::test::entity_at(game_->scenes(), path); }
    rb::NavAgent& agent(std::string_view path) { return rb::test::component_at<rb::NavAgent>(game_->scenes(), path); }
    glm::vec3 at(std::string_view path) { return entity(path).transform().position(); }
    // The step is fixed, so frame counts are times: 60 frames are one second of game time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) game_->frame(1.0f / 60.0f);
    }
    // Runs frames until the entity stands within `within` of `point` (flat), at most `limit`.
    bool walk_until_near(std::string_view path, const glm::vec3& point, float within, int limit = 1200) {
        // The default limit of 1200 frames is 20 s. The position is tested before a frame is run,
        // so an entity that already stands there costs no frames.
        for (int i = 0; i < limit; ++i) {
            const glm::vec3 p = at(path);
            // Height is left out because the mesh surface may lie a little above or below the
            // ground it was built from.
            if (std::hypot(p.x - point.x, p.z - point.z) <= within) return true;
            frames(1);
        }
        return false;
    }

    static rb::SceneLibrary* library_;
    rb::test::TempDir cache_{"rb-nav-test"};
    std::vector<std::string> warnings_;
    // Declared last and so destroyed first: the game's log sink writes to warnings_, and its cache
    // lies in the folder cache_ holds, so both must outlive it.
    std::unique_ptr<rb::Game> game_;
};

rb::SceneLibrary* Nav::library_ = nullptr;

// --- the mesh ---

TEST_F(Nav, MeshCoversTheGroundButNotTheWall) {
    const Triangles t = walled_ground();
    ASSERT_TRUE(nav().build(t.vertices, t.indices)) << nav().last_build().problem;
    EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::built);
    EXPECT_GT(nav().last_build().polygons, 0);
    const auto open = nav().nearest_point({5, 0.3f, 3}, 0.5f);
    ASSERT_TRUE(open.has_value());
    EXPECT_NEAR(open->y, 0.0f, 0.25f);
    // The wall and a margin of the agents' radius around it are not walkable ground.
    const auto beside_wall = nav().nearest_point({0.9f, 0, 0}, 2.0f);
    ASSERT_TRUE(beside_wall.has_value());
    // Half the wall's thickness plus a little less than the 0.5 m agent radius gives 0.95. The
    // point asked about, x = 0.9, lies inside that margin, so the answer must have been moved
    // outward.
    EXPECT_GE(std::fabs(beside_wall->x), 0.5f + 0.45f);
    // z = 40 is 25 m past the end of the ground, far beyond the 2 m searched.
    EXPECT_FALSE(nav().nearest_point({0, 0, 40}, 2.0f).has_value());
}

TEST_F(Nav, NothingWalkableLeavesNoMesh) {
    Triangles wall;
    wall.box({0, 0, 0}, {0.2f, 5, 0.2f});  // too narrow to stand on, too high to climb
    // One input is empty and one has triangles but nowhere to stand; both must fail with a reason
    // and leave no mesh behind.
    for (const Triangles& t : {Triangles{}, wall}) {
        EXPECT_FALSE(nav().build(t.vertices, t.indices));
        EXPECT_FALSE(nav().has_mesh());
        EXPECT_FALSE(nav().last_build().problem.empty());
    }
    agent("Walker").set_destination({5, 0, 0});
    frames(10);
    EXPECT_EQ(at("Walker"), glm::vec3(-5, 0, 0));
    // One line in all for two failed builds, a destination that cannot be followed and ten frames.
    EXPECT_EQ(warnings_.size(), 1u);
}

TEST_F(Nav, GroundRecastsArithmeticCannotHoldIsRefusedBeforeTheBuild) {
    // Recast's rasteriser smashes its stack on a 40 m box at 8.4e6 m (float's spacing there is
    // 1 m); within 65,536 m of the origin the ground builds.
    struct Case {
        glm::vec3 corner;
        bool builds;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{{60000, 0, -60000}, true}, Case{{-65490, 0, 0}, true}, Case{{1e7f, 0, 1e7f}, false},
                          Case{{70000, 0, 0}, false}, Case{{0, 1e30f, 0}, false}, Case{{nan, 0, 0}, false}}) {
        SCOPED_TRACE(testing::Message() << c.corner.x << " " << c.corner.y << " " << c.corner.z);
        Triangles t;
        t.plane(c.corner.x, c.corner.z, c.corner.x + 40, c.corner.z + 40, c.corner.y);
        EXPECT_EQ(nav().build(t.vertices, t.indices), c.builds);
        if (c.builds) {
            const glm::vec3 middle = c.corner + glm::vec3(20, 0, 20);
            const auto on = nav().nearest_point(middle, 0.5f);
            ASSERT_TRUE(on.has_value());
            EXPECT_LT(glm::distance(*on, middle), 0.2f);
        } else {
            EXPECT_NE(nav().last_build().problem.find(std::isnan(c.corner.x) ? "not finite" : "within 65536 m of the origin"),
                      std::string::npos)
                << nav().last_build().problem;
        }
    }
}

TEST(NavBuild, BuildsBeyondTheirCellsTimeOrMemoryStopWithTheReason) {
    Triangles t;
    t.plane(-100, -100, 100, 100);
    for (int i = 0; i < 40; ++i) t.box({-90.0f + 4.0f * i, 0, -5}, {-89.0f + 4.0f * i, 2, 5});
    struct Case {
        const char* what;
        void (*limit)(rb::NavBuildSettings&);
        const char* says;
    };
    const Case cases[] = {
        {"cells", [](rb::NavBuildSettings& s) { s.max_cells = 400'000; },
         "the walkable ground is too large: 667 × 667 cells of 0.3 m, at most 400000 in all"},
        {"time", [](rb::NavBuildSettings& s) { s.max_seconds = 0.0; }, "building the navigation mesh took more than 0 s"},
        {"memory", [](rb::NavBuildSettings& s) { s.max_span_bytes = 4u << 20; },
         "building the navigation mesh needs more than 4 MB"},
    };
    const rb::NavBuildResult whole = rb::build_nav_mesh(t.vertices, t.indices, rb::NavBuildSettings{});
    EXPECT_TRUE(whole.problem.empty()) << whole.problem;
    for (const Case& c : cases) {
        rb::NavBuildSettings s;
        c.limit(s);
        const rb::NavBuildResult r = rb::build_nav_mesh(t.vertices, t.indices, s);
        EXPECT_TRUE(r.data.empty()) << c.what;
        EXPECT_EQ(r.problem, c.says) << c.what;
    }
    // A 1,890 m box (just under the 40 M cells one tile may hold) once took 17 s and 2 GB to end
    // in "no walkable ground wide enough"; now it is refused before a cell is made.
    Triangles huge;
    huge.box({-945, -1, -945}, {945, 0, 945});
    const auto started = std::chrono::steady_clock::now();
    const rb::NavBuildResult r = rb::build_nav_mesh(huge.vertices, huge.indices, rb::NavBuildSettings{});
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.5);
    EXPECT_EQ(r.problem, "the walkable ground is too large: 6300 × 6300 cells of 0.3 m, at most 4000000 in all");
}

TEST(NavBuild, GroundABuildWouldRefuseIsASceneErrorAtItsNavSurface) {
    rb::test::TempDir dir("rb-nav-test");
    struct Case {
        const char* ground;  // position and size of the box under the NavSurface
        const char* says;    // "" when the scene reads cleanly
    };
    const Case cases[] = {
        {R"("position": [64000, 0, 0], "components": [ { "type": "NavSurface" }, { "type": "BoxCollider", "fields": { "size": [40, 1, 40] } } ])",
         ""},
        {R"("position": [1e7, 0, 1e7], "components": [ { "type": "NavSurface" }, { "type": "BoxCollider", "fields": { "size": [40, 1, 40] } } ])",
         "the walkable ground reaches (1e+07, -0.5, 9.99998e+06); navigation holds ground within 65536 m of the origin"},
        // The collider on a child far away counts too; a trigger does not.
        {R"("components": [ { "type": "NavSurface" }, { "type": "BoxCollider", "fields": { "size": [40, 1, 40] } } ],
            "children": [ { "name": "Far", "position": [0, 0, 8e6], "components": [ { "type": "BoxCollider" } ] },
                          { "name": "Sensor", "position": [9e6, 0, 0], "components": [ { "type": "BoxCollider", "fields": { "trigger": true } } ] } ])",
         "the walkable ground reaches (-0.5, -0.5, 8e+06)"},
        {R"("components": [ { "type": "NavSurface" }, { "type": "BoxCollider", "fields": { "size": [1890, 1, 1890] } } ])",
         "the walkable ground is too large: 6300 × 6300 cells of 0.3 m, at most 4000000 in all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        std::ofstream(dir.path() / "build.json") << R"({ "scenes": ["ground.json"] })";
        std::ofstream(dir.path() / "ground.json", std::ios::trunc)
            << R"({ "entities": [ { "name": "Other" }, { "name": "Ground", )" << c.ground << " } ] }";
        std::vector<rb::SceneError> errors;
        rb::SceneLibrary::load(dir.path(), rb::game_registry(), errors);
        if (!*c.says) {
            EXPECT_TRUE(errors.empty()) << errors.front().text();
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, "ground.json");
        EXPECT_EQ(errors[0].pointer, "/entities/1/components/0");
        EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].message;
    }
}

TEST_F(Nav, SceneMeshComesFromTheSolidCollidersUnderNavSurfaces) {
    EXPECT_FALSE(nav().has_mesh());  // scene 0 has no NavSurface
    // Opening the scene builds the mesh by itself; no case code calls build here.
    ASSERT_TRUE(game_->scenes().open_now(1));
    ASSERT_TRUE(nav().has_mesh()) << nav().last_build().problem;
    EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::built);
    const auto ground = nav().nearest_point({-8, 0, 3}, 0.3f);
    ASSERT_TRUE(ground.has_value());
    EXPECT_NEAR(ground->y, 0.0f, 0.25f);
    // The wall is a child of the surface: no ground beside it within the agents' radius.
    EXPECT_FALSE(nav().nearest_point({0, 0, 0}, 0.9f).has_value());
    // A trigger is not solid, and the crate stands outside every surface: both walked over.
    EXPECT_TRUE(nav().nearest_point({6, 0, 6}, 0.3f).has_value());
    EXPECT_TRUE(nav().nearest_point({6, 0, -6}, 0.3f).has_value());
    // A second opening reads what the first one built.
    ASSERT_TRUE(game_->scenes().open_now(1));
    EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::cache);
    agent("Walker").set_destination({5, 0, 0});
    EXPECT_TRUE(walk_until_near("Walker", {5, 0, 0}, 0.1f));
    EXPECT_TRUE(warnings_.empty());
}

// --- agents ---

TEST_F(Nav, AgentWalksAroundTheWallToItsDestinationOnTheGround) {
    const Triangles t = walled_ground();
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    // Starts 0.3 m up, more than the 0.25 m allowed below, so the agent has to be brought down to
    // the mesh within the first frame.
    entity("Walker").transform().set_position({-5, 0.3f, 0});
    rb::NavAgent& a = agent("Walker");
    // The straight line from x = -5 to 5 at z = 0 runs through the middle of the wall, so the path
    // has to bend.
    a.set_destination({5, 0, 0});
    EXPECT_EQ(a.destination(), glm::vec3(5, 0, 0));
    bool went_around = false;
    bool crossed_wall = false;
    float worst_height = 0;
    // 15 s: the way round the end of the wall is about 16 m, which takes roughly 5 s at 3.5 m/s,
    // so there is ample time to arrive and settle.
    for (int i = 0; i < 900; ++i) {
        frames(1);
        const glm::vec3 p = at("Walker");
        worst_height = std::max(worst_height, std::fabs(p.y));
        // Sampled after every frame, since the end position alone could not tell a walk round the
        // wall from one through it.
        went_around = went_around || std::fabs(p.z) > 6.0f;
        crossed_wall = crossed_wall || (std::fabs(p.x) < 0.5f && std::fabs(p.z) < 6.0f);
        const glm::vec3 v = a.velocity();
        // Turned toward its motion once it moves steadily.
        if (i > 120 && glm::length(glm::vec3(v.x, 0, v.z)) > 2.0f) {
            const glm::vec3 f = entity("Walker").transform().forward();
            // A dot product above 0.7 means within about 45° of the motion, which leaves room for
            // turning at the corners.
            EXPECT_GT(glm::dot(glm::normalize(glm::vec3(v.x, 0, v.z)), f), 0.7f) << "frame " << i;
        }
        EXPECT_LE(glm::length(v), a.speed + 1e-3f);
    }
    EXPECT_TRUE(went_around);
    EXPECT_FALSE(crossed_wall);
    EXPECT_LE(worst_height, 0.25f);
    EXPECT_LE(glm::distance(at("Walker"), glm::vec3(5, 0.1f, 0)), 0.1f);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(Nav, TurningIsLimitedByAngularSpeed) {
    Triangles t;
    t.plane(-15, -15, 15, 15);
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    rb::NavAgent& a = agent("Walker");
    a.angular_speed = 60;  // degrees/s: half a turn takes 3 s
    entity("Walker").transform().set_euler_angles({0, -90, 0});  // facing -x
    a.set_destination({12, 0, 0});                               // behind it
    frames(30);                                                  // 0.5 s: 30°
    const glm::vec3 f = entity("Walker").transform().forward();
    // -f.x is the cosine of the angle to the starting direction -x, so the arccosine is the angle
    // turned so far. The clamp keeps a rounding error past 1 from giving NaN.
    EXPECT_NEAR(std::acos(std::clamp(-f.x, -1.0f, 1.0f)) * 180.0f / 3.14159265f, 30.0f, 2.0f);
    // Turning is about the vertical axis alone; the agent must not tilt.
    EXPECT_NEAR(f.y, 0.0f, 1e-4f);
    // 3.5 s in total allow 210° at 60°/s, enough for the whole half turn.
    frames(180);
    EXPECT_NEAR(entity("Walker").transform().forward().x, 1.0f, 0.01f);
}

TEST_F(Nav, SpeedSetWhileWalkingTakesEffect) {
    Triangles t;
    t.plane(-15, -15, 15, 15);
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    rb::NavAgent& a = agent("Walker");
    a.set_destination({12, 0, 0});
    frames(60);
    EXPECT_NEAR(glm::length(a.velocity()), 3.5f, 0.1f);
    // A plain field write with no call to tell the navigation, which therefore has to pick the
    // value up while frames run.
    a.speed = 1.0f;
    // This second is for slowing down; the distance is measured over the next one, where 1 m/s
    // must give 1 m.
    frames(60);
    const float x = at("Walker").x;
    frames(60);
    EXPECT_NEAR(at("Walker").x - x, 1.0f, 0.05f);
    EXPECT_NEAR(glm::length(a.velocity()), 1.0f, 0.02f);
}

TEST_F(Nav, StoppingDistanceStopsShort) {
    Triangles t;
    t.plane(-15, -15, 15, 15);
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    agent("Walker").stopping_distance = 3.0f;
    agent("Walker").set_destination({5, 0, 0});
    frames(400);
    const float left = glm::distance(at("Walker"), glm::vec3(5, 0, 0));
    // Both bounds matter: at most 3.0 shows it came within the stopping distance, at least 2.5
    // that it did not drift on toward the destination.
    EXPECT_LE(left, 3.0f);
    EXPECT_GE(left, 2.5f);
    // Exactly zero, not merely small: an agent that has arrived must not creep.
    EXPECT_EQ(agent("Walker").velocity(), glm::vec3(0));
}

// Each step of an agent's way shows in its state: a state a transition forgot (a held agent that
// moves on as if routed, an arrival that stays "moving") changes the answers here.
TEST_F(Nav, AnAgentsStateFollowsItsWay) {
    using State = rb::NavAgent::State;
    const Triangles t = walled_ground();
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    rb::NavAgent& a = agent("Walker");
    rb::NavAgent& far = agent("Far");
    EXPECT_EQ(a.state(), State::unplaced);
    frames(1);
    EXPECT_EQ(a.state(), State::idle);
    EXPECT_EQ(far.state(), State::off_mesh);

    a.set_destination({-5, 0, 10});
    EXPECT_EQ(a.state(), State::routing);
    frames(1);
    EXPECT_EQ(a.state(), State::moving);
    // A small move of the destination waits for the agent's turn; the same point again is nothing new.
    a.set_destination({-5, 0, 10.5f});
    EXPECT_EQ(a.state(), State::retargeting);
    frames(rb::Navigation::retarget_period);
    EXPECT_EQ(a.state(), State::moving);
    a.set_destination({-5, 0, 10.5f});
    EXPECT_EQ(a.state(), State::moving);

    // Stopped: held where it stands, a new destination kept for when it goes on.
    a.stopped = true;
    frames(1);
    EXPECT_EQ(a.state(), State::held);
    const glm::vec3 held_at = at("Walker");
    a.set_destination({-5, 0, -10});
    EXPECT_EQ(a.state(), State::held);
    frames(30);
    EXPECT_EQ(at("Walker"), held_at);
    a.stopped = false;
    frames(1);
    EXPECT_EQ(a.state(), State::moving);
    EXPECT_TRUE(walk_until_near("Walker", {-5, 0, -10}, 0.05f));
    frames(1);
    EXPECT_EQ(a.state(), State::arrived);

    // Off the crowd while disabled; a destination given meanwhile is walked to once back.
    a.set_enabled(false);
    EXPECT_EQ(a.state(), State::unplaced);
    a.set_destination({-5, 0, -8});
    EXPECT_EQ(a.state(), State::unplaced);
    a.set_enabled(true);
    frames(1);
    EXPECT_EQ(a.state(), State::moving);
    // A destination that is no point: a walking agent keeps its way, a standing one stays idle.
    const float inf = std::numeric_limits<float>::infinity();
    a.set_destination({inf, 0, 0});
    EXPECT_EQ(a.state(), State::retargeting);
    frames(rb::Navigation::retarget_period);
    EXPECT_EQ(a.state(), State::moving);
    EXPECT_TRUE(walk_until_near("Walker", {-5, 0, -8}, 0.05f));
    frames(1);
    EXPECT_EQ(a.state(), State::arrived);
    a.set_destination({inf, 0, 0});
    frames(1);
    EXPECT_EQ(a.state(), State::idle);

    // A new mesh takes every agent off the crowd.
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    EXPECT_EQ(a.state(), State::unplaced);
    EXPECT_EQ(far.state(), State::unplaced);
    EXPECT_FALSE(a.on_mesh());
}

TEST_F(Nav, AgentOffTheMeshIgnoresItsDestinationWithOneWarning) {
    const Triangles t = walled_ground();
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    rb::NavAgent& far = agent("Far");  // at z = 60, the ground ends at 15
    far.set_destination({5, 0, 0});
    // A second refused destination must not add a second warning.
    far.set_destination({6, 0, 0});
    frames(60);
    EXPECT_EQ(at("Far"), glm::vec3(0, 0, 60));
    // A refused destination is not stored, unlike one given to a switched-off agent, which is
    // kept.
    EXPECT_EQ(far.destination(), glm::vec3(0, 0, 0));
    EXPECT_FALSE(far.on_mesh());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("Far is not on the navigation mesh"), std::string::npos) << warnings_[0];

    // Within 2 m of the mesh it is on it, and walks.
    entity("Far").transform().set_position({0, 0, 16.0f});  // the mesh ends 0.6 m inside the ground
    // The mesh ends at about z = 14.4, so z = 16 is 1.6 m away from it, inside the 2 m limit. The
    // destination is set again because the earlier ones were ignored.
    far.set_destination({5, 0, 10});
    EXPECT_TRUE(far.on_mesh());
    EXPECT_TRUE(walk_until_near("Far", {5, 0, 10}, 0.1f));
    EXPECT_EQ(warnings_.size(), 1u);
}

TEST_F(Nav, PointsFarOffTheMeshOrNotFiniteNeverReachDetour) {
    // A car driven off at 1e30 m, a move to INT_MAX, a position gone to NaN: Detour's tile
    // arithmetic overflows on such points (a crash in findNearestPoly, a search box of 1e28 m
    // that never ends).
    const Triangles t = walled_ground();
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        glm::vec3 destination;
        glm::vec3 lands_near;  // where the walker ends up; NaN: where it stood (refused)
        const char* warning;
    };
    const Case cases[] = {
        {{1e30f, 0, 0}, {14.5f, 0, 0}, "lies far outside the navigation mesh"},
        {{-1e30f, 1e-38f, 2147483647.0f}, {-14.5f, 0, 14.5f}, "lies far outside the navigation mesh"},
        {{0, 1e30f, -3e38f}, {0, 0, -14.5f}, "lies far outside the navigation mesh"},
        {{nan, 0, 0}, {nan, 0, 0}, "is not a finite point"},
        {{inf, 0, 0}, {nan, 0, 0}, "is not a finite point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.destination.x << " " << c.destination.y << " " << c.destination.z);
        ASSERT_TRUE(nav().build(t.vertices, t.indices));  // a new mesh warns again
        warnings_.clear();
        entity("Walker").transform().set_position({-5, 0, 0});
        frames(1);
        agent("Walker").set_destination(c.destination);
        frames(600);
        const glm::vec3 p = at("Walker");
        const glm::vec3 near = std::isnan(c.lands_near.x) ? glm::vec3(-5, 0, 0) : c.lands_near;
        // At the mesh's edge: 0.6 m inside the ground, and in a corner avoidance keeps it off.
        EXPECT_LT(std::hypot(p.x - near.x, p.z - near.z), std::isnan(c.lands_near.x) ? 0.01f : 1.2f) << p.x << " " << p.z;
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_NE(warnings_[0].find(c.warning), std::string::npos) << warnings_[0];
    }

    // Positions: an agent moved far away is off the mesh and says so; it walks again once back.
    warnings_.clear();
    for (const glm::vec3& far : {glm::vec3(-1e30f, 1e-38f, 2147483647.0f), glm::vec3(nan, 0, 0), glm::vec3(0, -inf, 0)}) {
        entity("Walker").transform().set_position(far);
        frames(2);
        agent("Walker").set_destination({5, 0, 5});
        EXPECT_FALSE(agent("Walker").on_mesh());
    }
    EXPECT_EQ(warnings_.size(), 1u);  // "is not on the navigation mesh", once
    entity("Walker").transform().set_position({-5, 0, 0});
    agent("Walker").set_destination({5, 0, 5});
    EXPECT_TRUE(walk_until_near("Walker", {5, 0, 5}, 0.1f));

    // The nearest point: far points and huge search distances stay within the mesh's bounds.
    EXPECT_FALSE(nav().nearest_point({1e30f, 0, 0}, 1e28f).has_value());
    EXPECT_FALSE(nav().nearest_point({nan, 0, 0}, 1e28f).has_value());
    EXPECT_FALSE(nav().nearest_point({0, 0, 0}, nan).has_value());
    const auto edge = nav().nearest_point({100, 0, 0}, 1e28f);
    ASSERT_TRUE(edge.has_value());
    EXPECT_NEAR(edge->x, 14.4f, 0.3f);
    const auto everywhere = nav().nearest_point({100, 0, 0}, inf);
    ASSERT_TRUE(everywhere.has_value());
    EXPECT_NEAR(everywhere->x, 14.4f, 0.3f);
}

TEST_F(Nav, UnreachableDestinationTakesTheAgentToTheNearestReachablePoint) {
    Triangles t;
    t.plane(-10, -10, 10, 10);
    t.plane(20, -10, 30, 10);  // an island no path reaches
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    // Taken from the mesh rather than written as a number, because the edge is set back from the
    // ground's edge at x = 10 by the agents' margin.
    const glm::vec3 edge = *nav().nearest_point({10, 0, 0}, 2.0f);  // the mesh ends inside the ground
    EXPECT_LT(edge.x, 9.5f);
    struct Case {
        const char* what;
        glm::vec3 destination;
        glm::vec3 nearest;  // the nearest point of the agent's own ground
    };
    const Case cases[] = {
        {"on the island, off the agent's line", {25, 0, 2}, *nav().nearest_point({10, 0, 2}, 2.0f)},
        {"on the island", {25, 0, 0}, edge},
        {"far from any ground", {0, 0, -40}, *nav().nearest_point({0, 0, -10}, 2.0f)},
    };
    // The cases run on from one another: each starts where the previous one left the agent, with
    // 10 s for its walk.
    for (const Case& c : cases) {
        agent("Walker").set_destination(c.destination);
        frames(600);
        const glm::vec3 p = at("Walker");
        // Avoidance keeps an agent off the mesh's boundary: it stops within its radius of it.
        EXPECT_LE(std::hypot(p.x - c.nearest.x, p.z - c.nearest.z), 0.5f) << c.what;
        EXPECT_EQ(agent("Walker").velocity(), glm::vec3(0)) << c.what;
        // The destination still reads as it was asked for, not as the reachable point the agent
        // went to instead.
        EXPECT_EQ(agent("Walker").destination(), c.destination) << c.what;
    }
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(Nav, StoppedAgentStaysAndGoesOnWhenUnstopped) {
    Triangles t;
    t.plane(-15, -15, 15, 15);
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    rb::NavAgent& a = agent("Walker");
    a.set_destination({10, 0, 0});
    frames(60);
    a.stopped = true;
    // One frame lets the flag take effect before the resting position is recorded.
    frames(1);
    const glm::vec3 held = at("Walker");
    // The agent started at x = -5, so this proves it was walking before it was stopped.
    EXPECT_GT(held.x, -4.0f);
    // Another agent walking into it does not push it either.
    agent("Other").set_destination(held);
    // A new destination must not set a stopped agent moving, yet must be the one it walks to once
    // released.
    a.set_destination({10, 0, 5});
    frames(240);
    EXPECT_LE(glm::distance(at("Walker"), held), 1e-4f);
    a.stopped = false;
    EXPECT_TRUE(walk_until_near("Walker", {10, 0, 5}, 0.1f));
}

TEST_F(Nav, SwitchedOffAgentDoesNotMove) {
    Triangles t;
    t.plane(-15, -15, 15, 15);
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    struct Case {
        const char* what;
        // Plain function pointers suffice because the lambdas capture nothing. Both the entity and
        // the agent are passed so that either can be what is switched.
        void (*off)(rb::Entity&, rb::NavAgent&);
        void (*on)(rb::Entity&, rb::NavAgent&);
    };
    const Case cases[] = {
        {"agent disabled", [](rb::Entity&, rb::NavAgent& a) { a.set_enabled(false); },
         [](rb::Entity&, rb::NavAgent& a) { a.set_enabled(true); }},
        {"entity switched off", [](rb::Entity& e, rb::NavAgent&) { e.set_active(false); },
         [](rb::Entity& e, rb::NavAgent&) { e.set_active(true); }},
    };
    // Gives each case fresh destinations: the first uses z = 0 and then 6, the second 6 and then
    // 12, all within the ground's 15 m.
    float z = 0;
    for (const Case& c : cases) {
        // The count of one warning below is per case.
        warnings_.clear();
        rb::Entity& e = entity("Walker");
        rb::NavAgent& a = agent("Walker");
        a.set_destination({-5, 0, z});
        frames(30);
        c.off(e, a);
        const glm::vec3 before = e.transform().position();
        frames(60);
        // Compared exactly, since a switched-off agent must not be moved at all, not even by
        // rounding.
        EXPECT_EQ(e.transform().position(), before) << c.what;
        z += 6;
        // A destination set meanwhile is kept, with one warning, and walked to once back on.
        a.set_destination({5, 0, z});
        a.set_destination({5, 0, z});
        frames(60);
        EXPECT_EQ(e.transform().position(), before) << c.what;
        EXPECT_EQ(a.destination(), glm::vec3(5, 0, z)) << c.what;
        EXPECT_EQ(warnings_.size(), 1u) << c.what;
        c.on(e, a);
        EXPECT_TRUE(walk_until_near("Walker", {5, 0, z}, 0.1f)) << c.what;
    }
}

TEST_F(Nav, DestinationWrittenAsAFieldRoutesTheAgent) {
    Triangles t;
    t.plane(-15, -15, 15, 15);
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    const rb::TypeInfo* type = rb::game_registry().find("NavAgent");
    ASSERT_NE(type, nullptr);
    // Writes through the registry's description of the field, so set_destination is not called and
    // the navigation has to notice the changed value itself. The slot is untyped: the cast below
    // must match the field's type.
    const rb::FieldInfo* field = type->field("destination");
    ASSERT_NE(field, nullptr);
    frames(30);
    EXPECT_LE(glm::distance(at("Walker"), glm::vec3(-5, 0, 0)), 0.1f);  // no destination yet: it stays
    *static_cast<glm::vec3*>(field->slot(agent("Walker"))) = glm::vec3(0, 0, 8);
    EXPECT_TRUE(walk_until_near("Walker", {0, 0, 8}, 0.1f));
}

TEST_F(Nav, TwoAgentsWalkingHeadOnAvoidEachOther) {
    Triangles t;
    t.plane(-15, -15, 15, 15);
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    entity("Other").transform().set_position({5, 0, 0});
    agent("Walker").set_destination({5, 0, 0});
    agent("Other").set_destination({-5, 0, 0});
    float closest = 100;
    for (int i = 0; i < 600; ++i) {
        frames(1);
        // The smallest gap is tracked over all frames because the agents pass each other midway;
        // at the end they are about 10 m apart again.
        closest = std::min(closest, glm::distance(at("Walker"), at("Other")));
    }
    EXPECT_GE(closest, 0.8f);  // two radii of 0.5, a little overlap at most
    EXPECT_LE(glm::distance(at("Walker"), glm::vec3(5, 0, 0)), 0.15f);
    EXPECT_LE(glm::distance(at("Other"), glm::vec3(-5, 0, 0)), 0.15f);
}

TEST_F(Nav, AgentMovedByCodeWalksOnFromThere) {
    Triangles t;
    t.plane(-15, -15, 15, 15);
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    agent("Walker").set_destination({5, 0, 0});
    frames(30);
    entity("Walker").transform().set_position({0, 0, 10});
    frames(1);
    // The crowd must take over the new position instead of putting the agent back. One frame's
    // walk is about 0.06 m at 3.5 m/s, well within the tolerance.
    EXPECT_NEAR(at("Walker").z, 10.0f, 0.2f);
    // The destination survives the move and is not set again.
    EXPECT_TRUE(walk_until_near("Walker", {5, 0, 0}, 0.1f));
}

TEST_F(Nav, RemovedAgentsLeaveTheCrowdAndTheOthersGoOn) {
    Triangles t;
    t.plane(-15, -15, 15, 15);
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    agent("Walker").set_destination({5, 0, 0});
    agent("Other").set_destination({-5, 0, 0});
    frames(30);
    game_->scenes().remove(entity("Walker"));
    frames(1);  // removed at the end of this frame
    EXPECT_EQ(game_->scenes().find("Walker"), nullptr);
    // A further frame after the removal, so the navigation has run without the entity before its
    // agents are counted.
    frames(1);
    EXPECT_EQ(nav().agents_on_mesh(), 1);  // Other; Far stands off the ground
    EXPECT_TRUE(walk_until_near("Other", {-5, 0, 0}, 0.1f));
    // A new scene drops the mesh and every agent with it.
    ASSERT_TRUE(game_->scenes().open_now(0));
    EXPECT_FALSE(nav().has_mesh());
    frames(2);
    EXPECT_EQ(nav().agents_on_mesh(), 0);
}

// The crowd starts with room for 64 agents and grows when full: copies past that all walk,
// whether they join when they are made or in a navigation step (made above the ground, then
// dropped onto it, as the spawner's creatures fall), where the crowd is replaced mid-step.
TEST_F(Nav, CopiesPastTheCrowdsFirstSizeAllWalk) {
    const rb::TemplateAsset* zombie = library_->find_template("Zombie");
    ASSERT_NE(zombie, nullptr);
    for (const bool join_in_step : {false, true}) {
        SCOPED_TRACE(join_in_step ? "joining in a step" : "joining when made");
        ASSERT_TRUE(game_->scenes().open_now(0));
        Triangles t;
        t.plane(-40, -40, 40, 40);
        ASSERT_TRUE(nav().build(t.vertices, t.indices));
        std::vector<rb::Entity*> copies;
        for (int i = 0; i < 150; ++i) {
            const glm::vec3 at(-30.0f + 4.0f * static_cast<float>(i % 15), join_in_step ? 30.0f : 0.0f,
                               -30.0f + 4.0f * static_cast<float>(i / 15));
            copies.push_back(game_->scenes().instantiate(rb::TemplateRef{zombie}, at, glm::quat(1, 0, 0, 0)));
        }
        if (join_in_step) {
            frames(1);  // too far above the mesh to join
            EXPECT_EQ(nav().agents_on_mesh(), 2);
            for (rb::Entity* e : copies) {
                const glm::vec3 p = e->transform().position();
                e->transform().set_position({p.x, 0.0f, p.z});
            }
            frames(1);
        }
        for (rb::Entity* e : copies)
            e->get_component<rb::NavAgent>()->set_destination(e->transform().position() + glm::vec3(0, 0, 3));
        frames(240);
        EXPECT_EQ(nav().agents_on_mesh(), 152);  // and Walker and Other; Far stands off the ground
        // Placing the 65th agent made a crowd of 128, too small for them all again: the one of
        // 256 that followed placed each agent once, with no second crowd agent left standing.
        EXPECT_EQ(nav().crowd_size(), 152);
        for (rb::Entity* e : copies) {
            const rb::NavAgent& a = *e->get_component<rb::NavAgent>();
            const glm::vec3 p = e->transform().position();
            EXPECT_LE(std::hypot(p.x - a.destination().x, p.z - a.destination().z), 0.5f) << e->name();
        }
    }
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
}

// --- the cache ---

TEST_F(Nav, CacheIsReadOnTheSecondBuildAndRebuiltWhenBroken) {
    const Triangles t = walled_ground();
    const std::uint64_t key = rb::nav_cache_key(t.vertices, t.indices, nav().settings());
    const fs::path file = rb::NavMeshCache(cache_.path()).file_for(key);
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::built);
    ASSERT_TRUE(fs::exists(file));
    const auto size = fs::file_size(file);
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::cache);
    const int polygons = nav().last_build().polygons;
    EXPECT_TRUE(warnings_.empty());

    struct Case {
        const char* what;
        void (*spoil)(const fs::path& file, std::uintmax_t size);
    };
    const Case cases[] = {
        {"one byte of the mesh flipped",
         [](const fs::path& f, std::uintmax_t size) {
             std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(static_cast<std::streamoff>(size / 2));
             io.put('\x5a');
         }},
        {"truncated", [](const fs::path& f, std::uintmax_t size) { fs::resize_file(f, size - 7); }},
        {"shorter than its header", [](const fs::path& f, std::uintmax_t) { fs::resize_file(f, 12); }},
        {"empty", [](const fs::path& f, std::uintmax_t) { fs::resize_file(f, 0); }},
        {"another file's header",
         [](const fs::path& f, std::uintmax_t) {
             std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(16);
             io.put('\x01');  // the key
         }},
        {"garbage", [](const fs::path& f, std::uintmax_t size) {
             std::ofstream out(f, std::ios::binary | std::ios::trunc);
             out << std::string(static_cast<std::size_t>(size), 'x');
         }},
    };
    for (const Case& c : cases) {
        warnings_.clear();
        c.spoil(file, size);
        ASSERT_TRUE(nav().build(t.vertices, t.indices)) << c.what;
        EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::built) << c.what;
        EXPECT_EQ(nav().last_build().polygons, polygons) << c.what;
        ASSERT_EQ(warnings_.size(), 1u) << c.what;
        EXPECT_NE(warnings_[0].find("is not used"), std::string::npos) << warnings_[0];
        // Rebuilt over: the next build reads it again.
        ASSERT_TRUE(nav().build(t.vertices, t.indices)) << c.what;
        EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::cache) << c.what;
    }

    // A sound file whose data is no mesh Detour takes is rebuilt over too.
    warnings_.clear();
    std::string problem;
    ASSERT_TRUE(rb::NavMeshCache(cache_.path()).write(key, std::vector<unsigned char>(64, 7), problem)) << problem;
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::built);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("its tile is shorter than a tile header"), std::string::npos) << warnings_[0];
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::cache);
}

// Writers of one mesh at once, in one process (and so with one process id, as every process of
// the web build has): each write lands whole, none trips over another's temporary file.
TEST(NavCache, WritersOfOneMeshAtOnceEachLandTheirFile) {
    rb::test::TempDir dir{"rb-nav-cache-test"};
    const rb::NavMeshCache cache(dir.path());
    constexpr std::uint64_t key = 0x1234;
    constexpr int writers = 8, rounds = 40;
    std::vector<int> failures(writers, 0);
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            const std::vector<unsigned char> data(4096, static_cast<unsigned char>(w));
            std::string problem;
            for (int r = 0; r < rounds; ++r)
                if (!cache.write(key, data, problem)) ++failures[static_cast<std::size_t>(w)];
        });
    for (std::thread& t : threads) t.join();
    for (int w = 0; w < writers; ++w) EXPECT_EQ(failures[static_cast<std::size_t>(w)], 0) << "writer " << w;
    const rb::NavMeshCache::Read read = cache.read(key);
    ASSERT_EQ(read.outcome, rb::NavMeshCache::Outcome::hit) << read.problem;
    EXPECT_EQ(read.data.size(), 4096u);
}

// A cache file whose tile was changed and whose length and hash were then made to fit passes
// the file's own checks: the tile is checked before Detour trusts it.
TEST_F(Nav, TamperedTileWithAMatchingHashIsRefusedAndRebuilt) {
    const Triangles t = walled_ground();
    const std::uint64_t key = rb::nav_cache_key(t.vertices, t.indices, nav().settings());
    const rb::NavMeshCache cache(cache_.path());
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    const int polygons = nav().last_build().polygons;
    const rb::NavMeshCache::Read good = cache.read(key);
    ASSERT_EQ(good.outcome, rb::NavMeshCache::Outcome::hit);
    dtMeshHeader header;
    std::memcpy(&header, good.data.data(), sizeof(header));
    // Where the parts of the tile start (as Detour lays them out, four-byte aligned).
    const std::size_t polys = sizeof(dtMeshHeader) + 12 * static_cast<std::size_t>(header.vertCount);
    const std::size_t detail_tris = good.data.size() - sizeof(dtBVNode) * static_cast<std::size_t>(header.bvNodeCount) -
                                    4 * static_cast<std::size_t>(header.detailTriCount);
    const std::size_t nodes = good.data.size() - sizeof(dtBVNode) * static_cast<std::size_t>(header.bvNodeCount);

    Triangles other;
    other.plane(-40, -40, -20, -20);
    ASSERT_TRUE(nav().build(other.vertices, other.indices));
    const std::vector<unsigned char> other_tile = cache.read(rb::nav_cache_key(other.vertices, other.indices, nav().settings())).data;

    using Bytes = std::vector<unsigned char>;
    auto with_int = [](Bytes d, std::size_t at, std::int32_t v) {
        std::memcpy(d.data() + at, &v, sizeof(v));
        return d;
    };
    auto with_u16 = [](Bytes d, std::size_t at, std::uint16_t v) {
        std::memcpy(d.data() + at, &v, sizeof(v));
        return d;
    };
    auto with_float = [](Bytes d, std::size_t at, float v) {
        std::memcpy(d.data() + at, &v, sizeof(v));
        return d;
    };
    Bytes inflated = with_int(good.data, offsetof(dtMeshHeader, bvNodeCount), 1'000'000);
    inflated.resize(inflated.size() + sizeof(dtBVNode) * (1'000'000 - static_cast<std::size_t>(header.bvNodeCount)), 0xff);
    struct Case {
        const char* what;
        Bytes data;
        const char* says;
    };
    const Case cases[] = {
        {"a negative vertex count", with_int(good.data, offsetof(dtMeshHeader, vertCount), -1000), "negative count"},
        {"more vertices than the data holds", with_int(good.data, offsetof(dtMeshHeader, vertCount), header.vertCount + 100),
         "do not match the tile's size"},
        {"a search tree of a million nodes, the data grown to fit", inflated, "larger than its polygons need"},
        {"a polygon naming a vertex past the last", with_u16(good.data, polys + offsetof(dtPoly, verts), 60000),
         "names a vertex it does not have"},
        {"a polygon naming a neighbour past the last", with_u16(good.data, polys + offsetof(dtPoly, neis), 60000),
         "names a neighbour it does not have"},
        {"a detail triangle naming a point past the last", with_int(good.data, detail_tris, 0x00ffffff),
         "a detail triangle of its tile names a point"},
        {"a tree node leading out of the tree", with_int(good.data, nodes + offsetof(dtBVNode, i), -100000),
         "leads out of the tree"},
        {"a vertex far outside", with_float(good.data, sizeof(dtMeshHeader), 1e30f), "a vertex of its tile lies outside"},
        {"bounds moved", with_float(good.data, offsetof(dtMeshHeader, bmax), 500.0f), "not those of this ground"},
        {"built for larger agents", with_float(good.data, offsetof(dtMeshHeader, walkableRadius), 2.0f), "other agents"},
        {"another ground's tile", other_tile, "not those of this ground"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        ASSERT_TRUE(cache.write(key, c.data, problem)) << problem;  // length and hash fit
        warnings_.clear();
        ASSERT_TRUE(nav().build(t.vertices, t.indices));
        EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::built);
        EXPECT_EQ(nav().last_build().polygons, polygons);
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_NE(warnings_[0].find(c.says), std::string::npos) << warnings_[0];
        // Rebuilt over: the next opening reads it.
        ASSERT_TRUE(nav().build(t.vertices, t.indices));
        EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::cache);
    }
    // The agent walks around the wall on the mesh read last.
    agent("Walker").set_destination({5, 0, 0});
    EXPECT_TRUE(walk_until_near("Walker", {5, 0, 0}, 0.1f));
}

TEST_F(Nav, CacheFileThatIsNoRegularFileIsNotOpened) {
    const Triangles t = walled_ground();
    const fs::path file = rb::NavMeshCache(cache_.path()).file_for(rb::nav_cache_key(t.vertices, t.indices, nav().settings()));
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);  // a reader would wait for a writer for ever
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::built);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("it is not a regular file"), std::string::npos) << warnings_[0];
    EXPECT_TRUE(fs::is_regular_file(file));  // written over
    fs::remove(file);
    fs::create_directory(file);
    warnings_.clear();
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    ASSERT_GE(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("it is not a regular file"), std::string::npos) << warnings_[0];
}

TEST_F(Nav, ChangedGroundIsNotReadFromAnOldCache) {
    Triangles t = walled_ground();
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    // Nothing clears the cache here: the added triangles change the key, so the old file is simply
    // not asked for.
    t.box({5, 0, 5}, {7, 3, 7});
    ASSERT_TRUE(nav().build(t.vertices, t.indices));
    EXPECT_EQ(nav().last_build().source, rb::Navigation::MeshSource::built);
    // The box covers 5 to 7 in x and z, so its middle is 1 m from the nearest side, out of reach
    // of a 0.4 m search.
    EXPECT_FALSE(nav().nearest_point({6, 0, 6}, 0.4f).has_value());  // the new box is there
    // Another setting is another key too.
    rb::NavBuildSettings other;
    other.agent_radius = 0.6f;
    // The triangles are the same in both calls, so the settings themselves must enter the key.
    EXPECT_NE(rb::nav_cache_key(t.vertices, t.indices, other), rb::nav_cache_key(t.vertices, t.indices, nav().settings()));
}

TEST(NavCache, UnwritableFolderIsReportedAndTheMeshStillBuilt) {
    rb::test::TempDir dir("rb-nav-test");
    const fs::path blocked = dir.path() / "file-not-folder";
    // The temporary stream closes at the end of this statement, so a regular file stands where the
    // next line needs a folder.
    std::ofstream(blocked) << "x";
    // Naming an impossible folder is no error yet; the failure shows when something is written.
    rb::NavMeshCache cache(blocked / "navmesh");
    std::string problem;
    EXPECT_FALSE(cache.write(1, {1, 2, 3}, problem));
    EXPECT_FALSE(problem.empty());
    // Reading there counts as a missing file, the ordinary outcome before a first build, and not
    // as a damaged one.
    EXPECT_EQ(cache.read(1).outcome, rb::NavMeshCache::Outcome::missing);
    // A cache made without a folder gives the same answer, so callers need no separate case for
    // it.
    EXPECT_EQ(rb::NavMeshCache().read(1).outcome, rb::NavMeshCache::Outcome::missing);
}

}  // namespace
