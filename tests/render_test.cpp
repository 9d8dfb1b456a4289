// The rendering components as scene data: materials, which camera draws, the active terrain and
// light, their fields read from scene files, and the scenario runner's material expectation.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "app/sim_runner.h"
#include "engine/game.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "engine/render/terrain.h"
#include "engine/scene_file.h"
#include "support/scene_lookup.h"
#include "support/shared_scenes.h"

namespace rb {
namespace {

// Three writes leave two vectors but version 3, because the second _Color replaces the first while
// still counting as a change. has_vector is asked after get_vector, so the test also shows that
// reading an unset name doesn't create it.
TEST(Material, KeepsOneValuePerNameAndReadsZeroForUnsetNames) {
    Material m;
    EXPECT_EQ(m.get_vector("_Color"), glm::vec4(0.0f));
    EXPECT_FALSE(m.has_vector("_Color"));
    m.set_vector("_Color", {1, 2, 3, 4});
    m.set_vector("_Offset", {0.5f, 0, 0, 0});
    m.set_vector("_Color", {5, 6, 7, 8});
    EXPECT_EQ(m.get_vector("_Color"), glm::vec4(5, 6, 7, 8));
    EXPECT_EQ(m.get_vector("_Offset"), glm::vec4(0.5f, 0, 0, 0));
    EXPECT_EQ(m.vectors().size(), 2u);
    EXPECT_EQ(m.version(), 3u);
}

// Fails if two renderers made alike start out sharing one material, since a's tint would then show
// up in b.
TEST(Material, EachRendererHasItsOwn) {
    Renderer a, b;
    a.material().set_vector("_Tint", {1, 0, 0, 1});
    EXPECT_FALSE(b.material().has_vector("_Tint"));
}

// The scene folder is read once for the suite. Each test then builds its own Game from the shared
// library and settings, so entities that one test switches off or removes are back for the next.
class RenderScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared().read(TEST_DATA_DIR "/render"); }
    static void TearDownTestSuite() { shared().reset(); }
    static test::SharedScenes& shared() {
        static test::SharedScenes scenes;
        return scenes;
    }
    void SetUp() override {
        game_ = std::make_unique<Game>(game_registry(), shared().library(), shared().settings(), GameOptions{});
        // Opens the scene at index 0 before the test body. A fatal failure in SetUp makes gtest
        // skip the body, so tests can look entities up without checking that a scene is open.
        ASSERT_TRUE(scenes().open_now(0));
    }
    Scenes& scenes() { return game_->scenes(); }
    // Looks the path up anew on each call, which lets a test go on using paths after it has
    // removed entities or opened the scene again.
    Entity& entity(std::string_view path) { return test::entity_at(scenes(), path); }

    std::unique_ptr<Game> game_;
};

// Takes the winning camera away step by step, so each expectation depends on the switches made
// before it.
TEST_F(RenderScene, HighestDepthOfTheEnabledActiveCamerasDrawsAndTiesGoToTheFirst) {
    // Off (depth 9) is on an inactive entity, Disabled (8) is switched off; Main and Twin tie at 2.
    EXPECT_EQ(active_camera(scenes()), entity("Rig/Main").get_component<Camera>());
    // Only the parent is switched off, yet Main stops drawing: a camera counts as active only if
    // the entities above it are active too. Twin, tied with Main at depth 2, takes over.
    entity("Rig").set_active(false);
    EXPECT_EQ(active_camera(scenes()), entity("Twin").get_component<Camera>());
    entity("Off").set_active(true);
    EXPECT_EQ(active_camera(scenes()), entity("Off").get_component<Camera>());
    entity("Off").get_component<Camera>()->set_enabled(false);
    entity("Twin").set_active(false);
    EXPECT_EQ(active_camera(scenes()), entity("Low").get_component<Camera>());
    // Disabled is still switched off at this point, so no camera is left and the answer must be
    // null, not the last one that drew.
    entity("Low").set_active(false);
    EXPECT_EQ(active_camera(scenes()), nullptr);
}

TEST_F(RenderScene, ActiveCameraFollowsDepthsRemovalsAndEachGamesOwnScene) {
    Camera& low = *entity("Low").get_component<Camera>();
    Camera& main = *entity("Rig/Main").get_component<Camera>();
    // Only a field changes here, nothing of the scene's make-up.
    low.depth = 5.0f;
    EXPECT_EQ(active_camera(scenes()), &low);
    // Below Twin and Main at 2 again, so Low has to give way. An answer remembered from the
    // previous call would still name Low.
    low.depth = -1.0f;
    EXPECT_EQ(active_camera(scenes()), &main);

    // Another game's scene, asked in between, answers with its own camera and leaves ours alone.
    auto other = std::make_unique<Game>(game_registry(), shared().library(), shared().settings(), GameOptions{});
    ASSERT_TRUE(other->scenes().open_now(0));
    Camera* other_main = test::entity_at(other->scenes(), "Rig/Main").get_component<Camera>();
    EXPECT_EQ(active_camera(other->scenes()), other_main);
    EXPECT_EQ(active_camera(scenes()), &main);
    // Both games have an entity at this path. Only the other game's Rig is switched off, and Main
    // must go on drawing in ours.
    test::entity_at(other->scenes(), "Rig").set_active(false);
    EXPECT_EQ(active_camera(other->scenes()), test::entity_at(other->scenes(), "Twin").get_component<Camera>());
    EXPECT_EQ(active_camera(scenes()), &main);

    Camera* added = entity("Crate").add_component<Camera>();
    // The depth is set after the component has joined the entity, so it has to be read when the
    // camera is asked for, not when the camera is added.
    added->depth = 7.0f;
    EXPECT_EQ(active_camera(scenes()), added);
    added->set_enabled(false);
    EXPECT_EQ(active_camera(scenes()), &main);

    // Main goes with its parent, so the reference `main` must not be used from here on. A frame is
    // run before the next question so that the removal is complete.
    scenes().remove(entity("Rig"));
    game_->frame(1.0f / 60.0f);
    EXPECT_EQ(active_camera(scenes()), entity("Twin").get_component<Camera>());
    // Destroying the other game must take only its own cameras away; the same question is asked
    // again to show that ours are still found.
    other.reset();
    EXPECT_EQ(active_camera(scenes()), entity("Twin").get_component<Camera>());
}

// Each change asked in turn, and the drawing camera after it: cameras join and leave the
// game's list when they wake and go, and the list's order is found again only when the scenes'
// make-up changes, so a missed registration, a stale order or a dangling member shows here.
TEST_F(RenderScene, EveryKindOfCameraChangeReachesTheDrawingCamera) {
    // Filled in by the steps when they run and captured by reference, because the cameras don't
    // exist yet while the table is being built.
    Camera* crate_camera = nullptr;
    Camera* second_twin = nullptr;
    const auto camera_of = [this](std::string_view path) { return entity(path).get_component<Camera>(); };
    // `drawing` is a function rather than a pointer so that the expected camera is looked up after
    // `change` has run.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<Camera*()> drawing;
    };
    // The steps share one game and each starts where the last one ended, so their order matters.
    // Rig, for example, stays switched off from the eighth step until the scene is opened again,
    // which is why Twin and Disabled get to draw in between.
    const std::vector<Step> steps = {
        {"nothing changed", [] {}, [&] { return camera_of("Rig/Main"); }},
        {"a camera of the highest depth added",
         [&] {
             crate_camera = entity("Crate").add_component<Camera>();
             crate_camera->depth = 7.0f;
         },
         [&] { return crate_camera; }},
        {"that camera disabled", [&] { crate_camera->set_enabled(false); }, [&] { return camera_of("Rig/Main"); }},
        {"enabled again on an entity switched off",
         [&] {
             crate_camera->set_enabled(true);
             entity("Crate").set_active(false);
         },
         [&] { return camera_of("Rig/Main"); }},
        {"the entity switched on again", [&] { entity("Crate").set_active(true); }, [&] { return crate_camera; }},
        {"its entity removed",
         [&] {
             // crate_camera dangles once this step has run, so no later step may use it.
             scenes().remove(entity("Crate"));
             game_->frame(1.0f / 60.0f);
         },
         [&] { return camera_of("Rig/Main"); }},
        {"the parent of the drawing camera switched off", [&] { entity("Rig").set_active(false); },
         [&] { return camera_of("Twin"); }},
        {"a second camera of the same depth on that entity: the first in order draws",
         [&] {
             // The tie at depth 2 is now within one entity. get_component finds the first of the
             // two cameras, and that is the one expected to draw.
             second_twin = entity("Twin").add_component<Camera>();
             second_twin->depth = 2.0f;
         },
         [&] { return camera_of("Twin"); }},
        {"the first one disabled", [&] { camera_of("Twin")->set_enabled(false); }, [&] { return second_twin; }},
        {"a disabled camera enabled", [&] { camera_of("Disabled")->set_enabled(true); },
         [&] { return camera_of("Disabled"); }},
        {"the scene opened again", [&] { ASSERT_TRUE(scenes().open_now(0)); }, [&] { return camera_of("Rig/Main"); }},
    };
    // An ASSERT that fails inside a step returns from that lambda only, so the comparison below
    // still runs and reports the step by name.
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(active_camera(scenes()), step.drawing()) << "after " << step.what;
    }
}

TEST_F(RenderScene, ActiveTerrainIsTheFirstEnabledOneOnAnActiveEntity) {
    EXPECT_EQ(active_terrain(scenes()), entity("Ground").get_component<Terrain>());
    // Hidden Ground comes earlier in the hierarchy than Ground and was passed over only because
    // its component was disabled, so enabling it is enough to replace Ground.
    entity("Hidden Ground").get_component<Terrain>()->set_enabled(true);
    EXPECT_EQ(active_terrain(scenes()), entity("Hidden Ground").get_component<Terrain>());
    entity("Hidden Ground").set_active(false);
    entity("Ground").set_active(false);
    EXPECT_EQ(active_terrain(scenes()), nullptr);
    // The light is looked up separately: having no active terrain must not affect it.
    EXPECT_EQ(active_light(scenes()), entity("Sun").get_component<Light>());
}

// The renderers drawing would visit now, by entity name.
std::vector<std::string> drawn(Game& game) {
    std::vector<std::string> names;
    game.render_components().visit_renderers(game.scenes(), [&](Renderer& r) {
        names.push_back(r.entity().name());
        // True asks for the next renderer, so the list holds all that are visited.
        return true;
    });
    return names;
}

TEST_F(RenderScene, RegisteredComponentsAreVisitedInHierarchyOrderWhileEnabledOnActiveEntities) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(drawn(*game_), Names{"Crate"});
    // Made later, but earlier in the hierarchy: visited first, as a walk of the scene meets it.
    entity("Rig/Main").add_component<Renderer>();
    entity("Empty").add_component<Renderer>();
    EXPECT_EQ(drawn(*game_), (Names{"Main", "Crate", "Empty"}));
    // A terrain made before the active one in the hierarchy becomes the active one.
    Terrain* early = entity("Twin").add_component<Terrain>();
    EXPECT_EQ(active_terrain(scenes()), early);
    // Switched off, on an inactive entity, or gone: not visited.
    entity("Crate").get_component<Renderer>()->set_enabled(false);
    // Crate drops out through its own component and Main through its parent entity, which leaves
    // Empty alone.
    entity("Rig").set_active(false);
    EXPECT_EQ(drawn(*game_), Names{"Empty"});
    // Both come back in their old places: the order follows the hierarchy, not the moment of
    // switching on.
    entity("Crate").get_component<Renderer>()->set_enabled(true);
    entity("Rig").set_active(true);
    scenes().remove(entity("Empty"));
    game_->frame(1.0f / 60.0f);
    EXPECT_EQ(drawn(*game_), (Names{"Main", "Crate"}));
    scenes().close();
    EXPECT_EQ(drawn(*game_), Names{});
}

// The glm vectors are compared exactly, so a number in the scene must become the same float as the
// literal here. EXPECT_FLOAT_EQ allows the single floats a few units in the last place.
TEST_F(RenderScene, FieldsComeFromTheSceneAndDefaultsStand) {
    const auto& crate = *entity("Crate").get_component<Renderer>();
    EXPECT_EQ(crate.mesh, "box");
    EXPECT_EQ(crate.color, glm::vec4(0.8f, 0.4f, 0.1f, 1));
    EXPECT_EQ(crate.texture_offset, glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(crate.texture_scale, glm::vec2(2, 4));
    EXPECT_EQ(crate.texture, "");
    const auto& main = *entity("Rig/Main").get_component<Camera>();
    EXPECT_FLOAT_EQ(main.fov, 50);
    EXPECT_FLOAT_EQ(main.near, 0.1f);
    EXPECT_FLOAT_EQ(main.far, 500);
    const auto& ground = *entity("Ground").get_component<Terrain>();
    EXPECT_EQ(ground.size, glm::vec3(200, 10, 300));
    // This component is disabled in the scene, and its size must be there all the same.
    EXPECT_EQ(entity("Hidden Ground").get_component<Terrain>()->size, glm::vec3(100, 20, 100));
    EXPECT_FLOAT_EQ(entity("Sun").get_component<Light>()->intensity, 1.2f);
}

TEST_F(RenderScene, CameraLooksAlongItsForwardWithPlusXOnTheRight) {
    Camera& cam = *entity("Rig/Main").get_component<Camera>();
    cam.transform().set_position({0, 1, 0});
    cam.transform().set_euler_angles({0, 90, 0});  // forward is now +x, right is -z
    // The view matrix stands on the right because it is applied first: world to camera, then
    // camera to clip space.
    const glm::mat4 clip = cam.projection_matrix(16.0f / 9.0f) * cam.view_matrix();
    // The divide by w makes sense only for points in front of the camera, where w is positive.
    auto ndc = [&](glm::vec3 p) {
        const glm::vec4 c = clip * glm::vec4(p, 1);
        return glm::vec3(c) / c.w;
    };
    // The point lies 10 units ahead at the camera's own height, so it must land in the centre of
    // the picture, with a depth inside the -1 to 1 range.
    const glm::vec3 ahead = ndc({10, 1, 0});
    EXPECT_NEAR(ahead.x, 0, 1e-4);
    EXPECT_NEAR(ahead.y, 0, 1e-4);
    EXPECT_GT(ahead.z, -1);
    EXPECT_LT(ahead.z, 1);
    EXPECT_GT(ndc({10, 1, -3}).x, 0.1f) << "the camera's right (-z here) is on the right of the picture";
    EXPECT_GT(ndc({10, 3, 0}).y, 0.1f) << "up is up";
    EXPECT_LT(ndc({10, 1, 0}).z, ndc({100, 1, 0}).z) << "nearer is shallower";
    // Checked before the divide, because dividing by a negative w would mirror the point into the
    // picture and hide that it is behind.
    const glm::vec4 behind = clip * glm::vec4(-10, 1, 0, 1);
    EXPECT_LT(behind.w, 0) << "a point behind the camera is clipped";
}

TEST(RenderFields, AVectorOfTheWrongLengthIsASceneError) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "render_bad_vec2";
    fs::create_directories(dir);
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so its
    // content is on disk before the library is loaded.
    std::ofstream(dir / "build.json") << R"({ "scenes": ["a.json"] })";
    std::ofstream(dir / "a.json") << R"({ "entities": [ { "name": "A", "components": [
        { "type": "Renderer", "fields": { "texture_scale": [1, 2, 3] } } ] } ] })";
    std::vector<SceneError> errors;
    auto library = SceneLibrary::load(dir, game_registry(), errors);
    ASSERT_EQ(errors.size(), 1u);
    // The pointer counts from 0 and leads to the field itself, not just to the component, so an
    // author can find the wrong value.
    EXPECT_EQ(errors[0].pointer, "/entities/0/components/0/fields/texture_scale");
    EXPECT_NE(errors[0].message.find("[x, y]"), std::string::npos) << errors[0].message;
}

struct SimResult {
    int status;
    std::string out;
};

// The script is handed over as text; script_file only gives the name used in messages. Both
// streams are joined, so a test can search for a message without knowing where it was written.
SimResult sim(const std::string& script) {
    SimOptions options;
    options.script_file = "material.scn";
    options.script_text = script;
    options.scenes_dir = TEST_DATA_DIR "/render";
    options.settings_file = ROADBOUND_CONFIG_DIR "/settings.json";
    std::ostringstream out, err;
    const int status = run_sim(options, out, err);
    return {status, out.str() + err.str()};
}

// The three runs cover the three exit statuses: 0 when the expectations hold, 1 when one fails and
// 2 when the script can't be parsed.
TEST(MaterialExpectation, ComparesTheRenderersOrTheTerrainsVectorWithinTheTolerance) {
    // Neither vector was set, so both read as zeros. The second line expects 0.5 for w, which is
    // 0.5 off and passes only because of its tolerance of 0.6.
    const SimResult held = sim("open 0\nexpect material Crate _Tint 0 0 0 0\nexpect material Ground _Tint 0 0 0 0.5 0.6\n");
    EXPECT_EQ(held.status, 0) << held.out;
    const SimResult failed = sim("open 0\nexpect material Crate _Tint 1 0 0 1\nexpect material Empty _Tint 0 0 0 0\n"
                                 "expect material Nowhere _Tint 0 0 0 0\n");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.out.find("line 2: the material vector _Tint of Crate is [0, 0, 0, 0] (never set), expected [1, 0, 0, 1]"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("line 3: the entity at Empty has no Renderer or Terrain"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("line 4: no entity at Nowhere"), std::string::npos) << failed.out;
    // Only three of the four components are given, so the line is refused with the file name and
    // line number.
    const SimResult malformed = sim("open 0\nexpect material Crate _Tint 0 0 0\n");
    EXPECT_EQ(malformed.status, 2);
    EXPECT_NE(malformed.out.find("material.scn:2: expect material takes PATH NAME X Y Z W [TOL]"), std::string::npos)
        << malformed.out;
}

}  // namespace
}  // namespace rb
