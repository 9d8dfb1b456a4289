// The headless runner as outside tests use it: exit status, transcript, determinism.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/sim_runner.h"

namespace rb {
namespace {

struct SimResult {
    int status;
    std::string out;
    std::string err;
};

SimResult run(const std::string& script, const std::string& scenes = ROADBOUND_SCENES_DIR,
              const std::string& settings = ROADBOUND_CONFIG_DIR "/settings.json", std::uint64_t seed = 1,
              const std::string& prefs = ":memory:") {
    SimOptions options;
    options.prefs_path = prefs;
    options.script_file = "test.scn";
    options.script_text = script;
    options.scenes_dir = scenes;
    options.settings_file = settings;
    options.seed = seed;
    std::ostringstream out, err;
    const int status = run_sim(options, out, err);
    return {status, out.str(), err.str()};
}

std::string last_line(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    const std::size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST(Sim, PassingScriptPrintsTranscriptAndSummary) {
    const SimResult r = run("open 0\nexpect scene 0\nwait 5.1\nexpect scene 1\nexpect event \"scene 1 opened\"\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[0] scene 0 opened\n"), std::string::npos) << r.out;
    EXPECT_EQ(last_line(r.out), "3 passed, 0 failed");
}

TEST(Sim, FailedExpectationNamesItsLineAndTheRunGoesOn) {
    const SimResult r = run("open 0\nexpect scene 2\nexpect scene 0\nexpect text LoadingText \"Nope\"\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("expect failed at line 2: the open scene is 0, expected 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("expect failed at line 4: the text of LoadingText is \"Loading...\", expected \"Nope\""),
              std::string::npos)
        << r.out;
    EXPECT_EQ(last_line(r.out), "1 passed, 2 failed");
}

TEST(Sim, UnreadableInputsExitWithTwoAndSayWhere) {
    struct Case {
        const char* name;
        std::string script;
        std::string scenes;
        std::string settings;
        std::string message;
    };
    const std::string scenes = ROADBOUND_SCENES_DIR;
    const std::string settings = ROADBOUND_CONFIG_DIR "/settings.json";
    const Case cases[] = {
        {"unknown step", "open 0\njump 3\n", scenes, settings, "test.scn:2: unknown step \"jump\""},
        {"bad argument", "open 0\nframes many\n", scenes, settings, "test.scn:2: frames takes a number of frames"},
        {"open quote", "open 0\nexpect text A \"unclosed\n", scenes, settings, "test.scn:2: a quoted word is not closed"},
        {"step before open", "frames 3\nopen 0\n", scenes, settings, "test.scn:1: \"frames\" cannot run before the first open"},
        {"missing scenes", "open 0\n", "/nonexistent/scenes", settings, "the scenes folder cannot be opened"},
        {"missing settings", "open 0\n", scenes, "/nonexistent/settings.json", "/nonexistent/settings.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SimResult r = run(c.script, c.scenes, c.settings);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(last_line(r.out), "0 passed, 0 failed");
    }
}

TEST(Sim, SameScriptAndSeedGiveTheSameTranscript) {
    const std::string script =
        "pref set Key_LevelType 13\nopen 2\nframes 2\nseed 7\nopen 2\nframes 2\nopen 1\nwait 1\nopen 1\nframes 3\n";
    const SimResult first = run(script, ROADBOUND_SCENES_DIR, ROADBOUND_CONFIG_DIR "/settings.json", 42);
    const SimResult second = run(script, ROADBOUND_SCENES_DIR, ROADBOUND_CONFIG_DIR "/settings.json", 42);
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out, second.out);
    EXPECT_NE(first.out.find("log: IF"), std::string::npos) << first.out;
}

TEST(Sim, EventsAreMatchedInOrderFromTheLastMatch) {
    const SimResult r = run(
        "open 0\nwait 5.1\n"
        "expect event \"scene 0 opened\"\n"
        "expect event \"scene 1*\"\n"
        "expect no event \"scene 0 opened\"\n"
        "expect event \"scene 0 opened\"\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("expect failed at line 6: no event \"scene 0 opened\""), std::string::npos) << r.out;
    EXPECT_EQ(last_line(r.out), "3 passed, 1 failed");
}

TEST(Sim, StepsOnMissingEntitiesFailTheirLine) {
    const SimResult r = run("open 0\nactivate Nobody\nset Loading Loading.Level \"x\"\nset Loading Loading.Level 4\n"
                            "expect field Loading Loading.Level 4\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("step failed at line 2: no entity at Nobody"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("step failed at line 3: x is not an integer (int32)"), std::string::npos) << r.out;
    EXPECT_EQ(last_line(r.out), "1 passed, 2 failed");
}

TEST(Sim, AnimationAndEnabledExpectationsSayWhatTheyFound) {
    const SimResult r = run("open 0\n"
                            "expect anim Creature state Walk\n"
                            "expect anim Creature Angry false\n"
                            "expect anim Creature Speed 2\n"
                            "expect anim Creature Count 4\n"
                            "expect anim Creature Walk set\n"
                            "expect anim Creature Nope 1\n"
                            "expect anim Creature/Off state Idle\n"
                            "expect enabled Creature Panel true\n"
                            "expect enabled Creature Label true\n"
                            "expect anim Creature state Idle\n",
                            TEST_DATA_DIR "/anim");
    EXPECT_EQ(r.status, 1) << r.out;
    for (const char* said : {"line 2: the animator of Creature is in state \"Idle\", expected \"Walk\"",
                             "line 3: Angry of the animator of Creature is true, expected false",
                             "line 4: Speed of the animator of Creature is 1.5, expected 2",
                             "line 5: Count of the animator of Creature is 3, expected 4",
                             "line 6: Walk of the animator of Creature is clear, expected set",
                             "line 7: the animator of Creature has no parameter Nope",
                             "line 8: the entity at Creature/Off has no Animator",
                             "line 9: the Panel of Creature is disabled", "line 10: the entity at Creature has no Label"})
        EXPECT_NE(r.out.find(std::string("expect failed at ") + said), std::string::npos) << said << "\n" << r.out;
    EXPECT_EQ(last_line(r.out), "1 passed, 9 failed");
}

TEST(Sim, KeyAndAnimationStepsAreCheckedWhenTheScriptIsRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"open 0\nkey jump down\n", "test.scn:2: key takes back|fire|zoom|reload|crouch down|up"},
        {"open 0\nkey fire pressed\n", "test.scn:2: key takes back|fire|zoom|reload|crouch down|up"},
        {"open 0\nexpect anim Creature state\n", "test.scn:2: expect anim takes PATH state NAME or PATH PARAM VALUE"},
        {"open 0\nexpect enabled Creature Panel maybe\n", "test.scn:2: expect enabled takes PATH TYPE true|false"},
    };
    for (const auto& [script, message] : cases) {
        const SimResult r = run(script, TEST_DATA_DIR "/anim");
        EXPECT_EQ(r.status, 2) << script;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

// A save that is not a database: moved aside untouched, reported, and the game starts from defaults.
TEST(Sim, BrokenSaveIsMovedAsideAndTheGameStartsFromDefaults) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "roadbound-sim-broken-save";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string save = (dir / "prefs.sqlite3").string();
    const std::string garbage = "this is not a database, but it is somebody's file\n";
    std::ofstream(save, std::ios::binary) << garbage;

    const SimResult r = run("open 0\nexpect pref Key_Loading none\nwait 5.1\nexpect scene 1\npref set Key_CashtOTAL 70\n",
                            ROADBOUND_SCENES_DIR, ROADBOUND_CONFIG_DIR "/settings.json", 1, save);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string moved = save + ".broken-1";
    EXPECT_NE(r.out.find("[0] error: prefs: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(save), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(moved), std::string::npos) << r.out;
    std::ifstream in(moved, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, garbage);

    const SimResult again = run("open 0\nexpect pref Key_CashtOTAL 70\n", ROADBOUND_SCENES_DIR,
                                ROADBOUND_CONFIG_DIR "/settings.json", 1, save);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out.find("error:"), std::string::npos) << again.out;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rb
