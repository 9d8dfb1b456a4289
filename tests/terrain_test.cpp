// Terrain tiles as colliders: a MeshCollider on a terrain's entity is the terrain's height field
// (bodies rest on it, rays hit it, navigation gathers its triangles), and the scene errors of a
// terrain whose size or height map is unusable.


#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene_file.h"
#include "engine/scenes.h"
#include "engine/settings.h"
#include "game/register_game_types.h"
#include "support/scene_lookup.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A scenes folder of one scene, made for each test and removed after it.
class TerrainScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.ok());
        fs::create_directories(dir_ / "textures");
        write("build.json", R"({"scenes": ["tile.json"]})");
        // A slope along +x: 18 columns of grey 15 c (column c / 17) of the 2 m max height over
        // 20 m, so h(x) = x / 10 exactly.
        std::vector<unsigned char> pixels(18 * 18);
        for (int r = 0; r < 18; ++r)
            for (int c = 0; c < 18; ++c) pixels[static_cast<std::size_t>(r * 18 + c)] = static_cast<unsigned char>(c * 15);
        ASSERT_TRUE(stbi_write_png((dir_ / "textures/slope.png").c_str(), 18, 18, 1, pixels.data(), 18));
        write("textures/broken.png", "not a picture");
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    // The tile at (-10, 0, -10): its slope spans x -10..10, so h(x) = (x + 10) / 10.
    void write_scene(const std::string& terrain_fields, const std::string& extra = "") {
        write("tile.json", R"({"entities": [
            {"name": "Tile", "tag": "Terrain", "position": [-10, 0, -10], "components": [
                {"type": "Terrain", "fields": )" + terrain_fields + R"(},
                {"type": "MeshCollider"}]})" + extra + "]}");
    }
    std::vector<rb::SceneError> load() {
        std::vector<rb::SceneError> errors;
        library_ = rb::SceneLibrary::load(dir_, rb::game_registry(), errors);
        return errors;
    }
    void open() {
        ASSERT_TRUE(load().empty());
        game_ = std::make_unique<rb::Game>(rb::game_registry(), *library_, rb::Settings{}, rb::GameOptions{});
        ASSERT_TRUE(game_->scenes().open_now(0));
    }

    rb::test::TempDir temp_{"terrain-test"};  // first: removed after the members below
    fs::path dir_ = temp_.path();
    std::unique_ptr<rb::SceneLibrary> library_;
    std::unique_ptr<rb::Game> game_;
};

const std::string slope_tile = R"({"size": [20, 2, 20], "heights": "textures/slope.png"})";

TEST_F(TerrainScene, RaysMeetTheSlopeAtItsHeight) {
    write_scene(slope_tile);
    open();
    game_->frame(0.02f);
    struct Case {
        float x, z, height;
    };
    for (const Case c : {Case{-10, -10, 0}, Case{0, 0, 1}, Case{5, -7.5f, 1.5f}, Case{9.9f, 9.9f, 1.99f}}) {
        const auto hit = game_->physics().raycast({c.x, 50, c.z}, {0, -1, 0}, 100);
        ASSERT_TRUE(hit) << c.x << ", " << c.z;
        EXPECT_NEAR(hit->point.y, c.height, 0.01f) << c.x << ", " << c.z;
        // The slope's normal: (-0.1, 1, 0), normalised.
        EXPECT_NEAR(hit->normal.x, -0.0995f, 0.002f);
        EXPECT_EQ(&hit->collider->entity(), &rb::test::entity_at(game_->scenes(), "Tile"));
    }
    // Outside the tile nothing is hit.
    EXPECT_FALSE(game_->physics().raycast({10.5f, 50, 0}, {0, -1, 0}, 100));
    EXPECT_FALSE(game_->physics().raycast({0, 50, -10.5f}, {0, -1, 0}, 100));
}

TEST_F(TerrainScene, ABodyComesToRestOnTheSlopeAtItsHeight) {
    write_scene(slope_tile, R"(, {"name": "Crate", "position": [2, 4, 0], "components": [
        {"type": "Body", "fields": {"mass": 10}}, {"type": "BoxCollider"}]})");
    open();
    for (int i = 0; i < 200; ++i) game_->frame(0.02f);
    const glm::vec3 p = rb::test::entity_at(game_->scenes(), "Crate").transform().position();
    // h(2) = 1.2; the 1 m box's centre stands half its size above the slope (cos 5.7 deg ~ 0.995).
    EXPECT_NEAR(p.y, 1.2f + 0.5f / 0.995f, 0.05f);
    EXPECT_NEAR(p.x, 2.0f, 0.2f);
}

TEST_F(TerrainScene, NavigationGathersTheTerrainsTriangles) {
    write_scene(slope_tile);
    open();
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    game_->physics().solid_triangles(rb::test::entity_at(game_->scenes(), "Tile"), vertices, indices);
    ASSERT_EQ(indices.size(), 17u * 17u * 6u);
    ASSERT_EQ(vertices.size(), 18u * 18u);
    EXPECT_NEAR(vertices.front().x, -10.0f, 1e-4f);
    EXPECT_NEAR(vertices.back().x, 10.0f, 1e-4f);
    EXPECT_NEAR(vertices.back().y, 2.0f, 1e-4f);
    EXPECT_NEAR(vertices.back().z, 10.0f, 1e-4f);
}

TEST_F(TerrainScene, UnusableSizesAndHeightMapsAreSceneErrors) {
    struct Case {
        std::string fields, pointer, words;
    };
    const std::vector<Case> cases{
        {R"({"size": [0, 2, 20]})", "/entities/0/components/0/fields/size", "extents"},
        {R"({"size": [20, 2, -5]})", "/entities/0/components/0/fields/size", "extents"},
        {R"({"size": [20, -1, 20]})", "/entities/0/components/0/fields/size", "max height"},
        {R"({"heights": "textures/missing.png"})", "/entities/0/components/0/fields/heights", "textures/missing.png"},
        {R"({"heights": "textures/broken.png"})", "/entities/0/components/0/fields/heights", "textures/broken.png"},
        {R"({"heights": "../outside.png"})", "/entities/0/components/0/fields/heights", "textures/NAME.png"},
    };
    for (const Case& c : cases) {
        write_scene(c.fields);
        const auto errors = load();
        ASSERT_EQ(errors.size(), 1u) << c.fields;
        EXPECT_EQ(errors[0].file, "tile.json");
        EXPECT_EQ(errors[0].pointer, c.pointer) << c.fields;
        EXPECT_NE(errors[0].message.find(c.words), std::string::npos) << errors[0].message;
    }
}

}  // namespace
