// The scene check's dead ends: a scene a player cannot leave for the main menu, a back key that
// does nothing, a level without both end panels (or with panels that lead nowhere), a save-me
// offer without its video where the player can be hurt, and a mission count the scene's content
// cannot reach. The shipped scenes have none; small scenes made from one sound level, each with
// one fault, each report it at its place.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/flow_check.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"
#include "support/temp_dir.h"

namespace rb {
namespace {

using nlohmann::json;

json button(const std::string& name, const std::string& target, const std::string& type, const std::string& handler,
            int arg = -1) {
    json binding = {{"target", target}, {"component", type}, {"handler", handler}};
    if (arg >= 0) binding["arg"] = arg;
    return {{"name", name}, {"components", {{{"type", "Button"}, {"fields", {{"onClick", {binding}}}}}}}};
}

// A level that holds together: a pause button and panel with a menu button, both end panels with
// one, the back key, three creatures, a save-me offer with its video and a count of 3 missions.
json sound_level() {
    const json menu = button("Menu", "HUD", "PauseManager", "MainMenu");
    json creature = {{"name", "Creature"}, {"components", {{{"type", "Movenav"}}}}};
    return {{"entities",
             {{{"name", "HUD"},
               {"components",
                {{{"type", "UIManager"},
                  {"fields",
                   {{"levelcompleteplane", {{"ref", "HUD/Complete"}}},
                    {"levelfaildplane", {{"ref", "HUD/Failed"}}},
                    {"SaveMePanel", {{"ref", "HUD/SaveMe"}}}}}},
                 {{"type", "PauseManager"}, {"fields", {{"pausemenu", {{"ref", "HUD/Pause"}}}}}},
                 {{"type", "KeyShortcut"}, {"fields", {{"key", "back"}, {"targets", {{{"ref", "HUD/PauseButton"}}}}}}},
                 {{"type", "RewardedVideoHandler"}}}},
               {"children",
                {button("PauseButton", "HUD", "PauseManager", "Pausepanel"),
                 {{"name", "Pause"}, {"active", false}, {"children", {button("Resume", "HUD", "PauseManager", "Resume"), menu}}},
                 {{"name", "Complete"}, {"active", false}, {"children", {menu}}},
                 {{"name", "Failed"}, {"active", false}, {"children", {menu}}},
                 {{"name", "SaveMe"},
                  {"active", false},
                  {"children", {button("Video", "HUD", "RewardedVideoHandler", "ShowRewarded", 0)}}}}}},
              {{"name", "Counter"},
               {"components", {{{"type", "LoopMissionController"}, {"fields", {{"LevelMission", json(10, 3)}}}}}}},
              creature,
              creature,
              creature}}};
}

json& entity(json& scene, std::initializer_list<int> path) {
    json* at = &scene["entities"][static_cast<std::size_t>(*path.begin())];
    for (auto it = path.begin() + 1; it != path.end(); ++it) at = &(*at)["children"][static_cast<std::size_t>(*it)];
    return *at;
}

struct Finding {
    std::string pointer;
    std::string words;  // a part of the message
};

struct Case {
    const char* name;
    std::function<void(json&)> fault;
    std::vector<Finding> expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FlowCheckTest : public ::testing::TestWithParam<Case> {
protected:
    std::vector<SceneError> check(const json& scene) {
        std::ofstream(temp_.file("build.json")) << R"({"scenes": [null, null, "level.json"]})";
        std::ofstream(temp_.file("level.json")) << scene.dump(2);
        std::vector<SceneError> errors;
        auto library = SceneLibrary::load(temp_.path(), game_registry(), errors);
        for (const SceneError& e : errors) ADD_FAILURE() << e.text();
        if (!library) return {};
        return check_flow(*library);
    }

    test::TempDir temp_{"rb_flow_check"};
};

TEST_P(FlowCheckTest, ReportsEachDeadEndAtItsPlace) {
    ASSERT_TRUE(temp_.ok());
    json scene = sound_level();
    GetParam().fault(scene);
    const std::vector<SceneError> found = check(scene);
    ASSERT_EQ(found.size(), GetParam().expected.size()) << [&] {
        std::string all;
        for (const SceneError& e : found) all += e.text() + "\n";
        return all;
    }();
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].file, "level.json");
        EXPECT_EQ(found[i].pointer, GetParam().expected[i].pointer);
        EXPECT_NE(found[i].message.find(GetParam().expected[i].words), std::string::npos) << found[i].message;
    }
}

const std::string hud = "/entities/0/components/0/fields/";

INSTANTIATE_TEST_SUITE_P(
    Scenes, FlowCheckTest,
    ::testing::Values(
        Case{"sound", [](json&) {}, {}},
        // A menu button deeper down, on a panel that a button of the pause panel opens, is a way.
        Case{"menu_behind_a_sub_panel",
             [](json& s) {
                 json& pause = entity(s, {0, 1});
                 pause["children"][1] = button("More", "HUD/Pause/Sub", "Panel", "show");
                 pause["children"].push_back({{"name", "Sub"},
                                              {"active", false},
                                              {"components", {{{"type", "Panel"}}}},
                                              {"children", {button("Menu", "HUD", "PauseManager", "MainMenu")}}});
             },
             {}},
        Case{"pause_panel_without_menu",
             [](json& s) { entity(s, {0, 1})["children"].erase(1); },
             {{"/entities", "cannot get back to the main menu"}}},
        // A menu button on a panel that nothing opens is no way.
        Case{"nothing_opens_the_pause_panel",
             [](json& s) { entity(s, {0, 0})["components"][0]["fields"]["onClick"][0]["handler"] = "Resume"; },
             {{"/entities", "cannot get back to the main menu"}}},
        Case{"no_back_key",
             [](json& s) { entity(s, {0})["components"].erase(2); },
             {{"/entities", "the back key does nothing"}}},
        Case{"no_end_panels",
             [](json& s) {
                 auto& fields = entity(s, {0})["components"][0]["fields"];
                 fields.erase("levelcompleteplane");
                 fields.erase("levelfaildplane");
             },
             {{hud + "levelcompleteplane", "needs its level-complete panel"},
              {hud + "levelfaildplane", "needs its level-failed panel"}}},
        Case{"failed_panel_leads_nowhere",
             [](json& s) { entity(s, {0, 3})["children"][0] = button("Replay", "HUD", "PauseManager", "Replay"); },
             {{hud + "levelfaildplane", "level-failed panel offers no way back"}}},
        Case{"save_me_without_video",
             [](json& s) { entity(s, {0, 4})["children"] = json::array(); },
             {{hud + "SaveMePanel", "RewardedVideoHandler.ShowRewarded"}}},
        // Without creatures nobody hurts the player: no save-me offer is needed, but nothing can
        // report a mission either.
        Case{"no_creatures",
             [](json& s) {
                 s["entities"] = {s["entities"][0], s["entities"][1]};
                 entity(s, {0, 4})["children"] = json::array();
             },
             {{"/entities/1/components/0/fields/LevelMission/0", "asks for 3 missions, but the scene can report only 0"}}},
        Case{"last_level_out_of_reach",
             [](json& s) { entity(s, {1})["components"][0]["fields"]["LevelMission"][9] = 4; },
             {{"/entities/1/components/0/fields/LevelMission/9", "level 10 asks for 4 missions"}}},
        // A level kind's task counts its own content (two bays) and the scene's creatures
        // (three), not the bay of another kind's content.
        Case{"task_out_of_reach",
             [](json& s) {
                 const json bay = {{"name", "Bay"}, {"components", {{{"type", "ParkingBay"}}}}};
                 s["entities"].push_back({{"name", "Parking"},
                                          {"components", {{{"type", "LevelTask"}, {"fields", {{"missions", {5, 6}}}}}}},
                                          {"children", {bay, bay}}});
                 s["entities"].push_back({{"name", "Other"}, {"components", {{{"type", "LevelTask"}}}}, {"children", {bay}}});
             },
             {{"/entities/5/components/0/fields/missions/1", "level 2 asks for 6 missions, but the scene can report only 5"}}},
        // Won at its finish line, the task's count needs no reaching; nor does the counter's
        // own table where a countdown completes the level.
        Case{"task_won_at_a_finish",
             [](json& s) {
                 s["entities"].push_back({{"name", "Lake"},
                                          {"components", {{{"type", "LevelTask"}, {"fields", {{"missions", {9}}}}}}},
                                          {"children", {{{"name", "Line"}, {"tag", "FishLine"}}}}});
             },
             {}},
        Case{"countdown_completes",
             [](json& s) {
                 entity(s, {1})["components"][0]["fields"]["LevelMission"][9] = 4;
                 s["entities"].push_back({{"name", "Countdown"}, {"components", {{{"type", "Timer"}}}}});
             },
             {}},
        // The loading scene moves on by itself.
        Case{"loading_scene",
             [](json& s) { s = {{"entities", {{{"name", "Loading"}, {"components", {{{"type", "Loading"}}}}}}}}; }, {}},
        // Placed from a template: the finding points at the placement.
        Case{"hud_from_a_template",
             [](json& s) {
                 json hud_entity = s["entities"][0];
                 auto& fields = hud_entity["components"][0]["fields"];
                 fields.erase("levelcompleteplane");
                 fields["levelfaildplane"] = {{"ref", "./Failed"}};
                 fields["SaveMePanel"] = {{"ref", "./SaveMe"}};
                 hud_entity["components"][1]["fields"]["pausemenu"] = {{"ref", "./Pause"}};
                 hud_entity["components"][2]["fields"]["targets"] = {{{"ref", "./PauseButton"}}};
                 for (json* b : {&hud_entity["children"][0], &hud_entity["children"][1]["children"][0],
                                 &hud_entity["children"][1]["children"][1], &hud_entity["children"][3]["children"][0],
                                 &hud_entity["children"][4]["children"][0]})
                     (*b)["components"][0]["fields"]["onClick"][0]["target"] = ".";
                 hud_entity["children"].erase(2);
                 s["templates"] = {{"Hud", hud_entity}};
                 s["entities"][0] = {{"template", "Hud"}};
             },
             {{"/entities/0", "needs its level-complete panel"}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(FlowCheck, TheShippedScenesHaveNoDeadEnds) {
    auto settings = Settings::read_file(std::string(ROADBOUND_CONFIG_DIR) + "/settings.json");
    ASSERT_TRUE(std::holds_alternative<Settings>(settings));
    std::vector<SceneError> errors;
    auto library = SceneLibrary::load(ROADBOUND_SCENES_DIR, game_registry(), std::get<Settings>(settings), errors);
    ASSERT_TRUE(library && errors.empty());
    for (const SceneError& e : check_flow(*library)) ADD_FAILURE() << e.text();
}

}  // namespace
}  // namespace rb
