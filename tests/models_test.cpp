// The game's own models as the scenes use them: every file reads, with every face in a palette
// colour and within the triangle budget of its kind, and the vehicles of the car selection each
// draw their own body, inside their collider, on wheels of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include "engine/asset_files.h"
#include "engine/render/mesh_data.h"

namespace rb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Triangles a model may have, by the start of its name: the software renderer must keep 60
// frames a second with a full level on screen.
std::size_t budget(const std::string& name) {
    struct Budget {
        const char* prefix;
        std::size_t triangles;
    };
    static const Budget budgets[] = {
        {"car_", 1500}, {"bus", 1500}, {"aircraft", 1500}, {"cargo_plane", 1500}, {"forklift", 1500}, {"flyer", 1500},
        {"tree", 150},  {"pine", 150}, {"block_", 300},    {"barn", 300},         {"shed", 300},      {"bunker", 300},
    };
    for (const Budget& b : budgets)
        if (name.starts_with(b.prefix)) return b.triangles;
    return 300;
}

TEST(GameModels, EveryModelReadsInPaletteColoursWithinItsBudget) {
    const AssetFiles assets(ROADBOUND_SCENES_DIR);
    int models = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(ROADBOUND_SCENES_DIR) / "models")) {
        if (entry.path().extension() != ".obj") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        ++models;
        std::string error;
        const auto mesh = load_obj(assets, "models/" + name + ".obj", error);
        ASSERT_TRUE(mesh) << error;
        EXPECT_LE(mesh->indices.size() / 3, budget(name));
        // Every face names a material: white would be a face the palette forgot.
        for (const Vertex& v : mesh->vertices) ASSERT_NE(v.color, glm::vec3(1)) << "a face without a palette colour";
    }
    EXPECT_GE(models, 11);
}

// The entry of `entity[list]` whose `key` is `value`, or null.
const json* entry(const json& entity, const char* list, const char* key, const std::string& value) {
    if (!entity.contains(list)) return nullptr;
    for (const json& c : entity[list])
        if (c.value(key, "") == value) return &c;
    return nullptr;
}
const json* child(const json& entity, const std::string& name) { return entry(entity, "children", "name", name); }
const json* component(const json& entity, const std::string& type) { return entry(entity, "components", "type", type); }

TEST(GameModels, EachCarOfTheSelectionDrawsItsOwnBodyInsideItsColliderOnItsWheels) {
    std::ifstream in(fs::path(ROADBOUND_SCENES_DIR) / "play.json");
    const json play = json::parse(in);
    const json* cars = nullptr;
    std::function<void(const json&)> find = [&](const json& e) {
        if (const json* c = component(e, "CarSelection")) cars = &(*c)["fields"]["cars"];
        if (e.contains("children"))
            for (const json& k : e["children"]) find(k);
    };
    for (const json& e : play["entities"]) find(e);
    ASSERT_TRUE(cars);
    ASSERT_EQ(cars->size(), 11u);
    const AssetFiles assets(ROADBOUND_SCENES_DIR);
    std::set<std::string> bodies;
    for (const json& ref : *cars) {
        const std::string name = ref["template"];
        SCOPED_TRACE(name);
        const json& car = play["templates"][name];
        // Scenarios and the HUD find the player's car by this name, whichever car it is.
        EXPECT_EQ(car["name"], "Vehicle");
        const json* shell = child(car, "Shell");
        ASSERT_TRUE(shell && component(*shell, "Renderer"));
        const std::string body = (*component(*shell, "Renderer"))["fields"]["mesh"];
        EXPECT_TRUE(bodies.insert(body).second) << body << " is another car's body too";
        std::string error;
        const auto mesh = load_obj(assets, body, error);
        ASSERT_TRUE(mesh) << error;
        glm::vec3 low(1e9f), high(-1e9f);
        for (const Vertex& v : mesh->vertices) {
            low = glm::min(low, v.position);
            high = glm::max(high, v.position);
        }
        const json* chassis = child(car, "Chassis");
        ASSERT_TRUE(chassis && component(*chassis, "BoxCollider"));
        const json& box = (*component(*chassis, "BoxCollider"))["fields"];
        const float half_x = box["size"][0].get<float>() / 2, half_z = box["size"][2].get<float>() / 2;
        // The body may stand out of its collider by its bumpers (0.1 m) or a spare wheel, no more.
        EXPECT_LE(std::max(-low.x, high.x), half_x + 0.15f);
        EXPECT_LE(std::max(-low.z, high.z), half_z + 0.15f);
        EXPECT_GE(std::max(-low.x, high.x), half_x - 0.1f) << "a collider wider than its body";
        EXPECT_GE(std::max(-low.z, high.z), half_z - 0.1f) << "a collider longer than its body";
        // The wheels the vehicle spins and steers are its children, each drawing a wheel model.
        const json& wheel_models = (*component(car, "Vehicle"))["fields"]["wheel_models"];
        ASSERT_EQ(wheel_models.size(), 4u);
        for (const json& w : wheel_models) {
            const std::string path = w["ref"];
            const json* wheel = child(car, path.substr(2));
            ASSERT_TRUE(wheel) << path;
            const json* tyre = child(*wheel, "Tyre");
            ASSERT_TRUE(tyre && component(*tyre, "Renderer"));
            EXPECT_TRUE((*component(*tyre, "Renderer"))["fields"]["mesh"].get<std::string>().starts_with("models/wheel"));
        }
    }
}

}  // namespace
}  // namespace rb
