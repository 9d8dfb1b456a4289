// The headless runner as outside tests use it: exit status, transcript, determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/sim_runner.h"

namespace rb {
namespace {

// What one headless run leaves behind. The tests look for the transcript, the step and expectation
// failures and the summary in `out`, and for the complaints about unusable inputs in `err`.
struct SimResult {
    // 0 when nothing failed, 1 when an expectation or a step failed during the run, 2 when the
    // script, scenes or settings could not be used.
    int status;
    std::string out;
    std::string err;
};

// Runs a script in this process rather than through a shell. The defaults are the game's own
// scenes and settings, so a test names only what it changes.
SimResult run(const std::string& script, const std::string& scenes = ROADBOUND_SCENES_DIR,
              const std::string& settings = ROADBOUND_CONFIG_DIR "/settings.json", std::uint64_t seed = 1,
              const std::string& prefs = ":memory:") {
    SimOptions options;
    // With the default ":memory:" the preferences start empty and vanish with the run, so no test
    // sees another's values. Only a test about the save file passes a real path.
    options.prefs_path = prefs;
    // The script comes from `script_text`; this name is just what error messages put before the
    // line number, as in "test.scn:2: ...".
    options.script_file = "test.scn";
    options.script_text = script;
    options.scenes_dir = scenes;
    options.settings_file = settings;
    options.seed = seed;
    std::ostringstream out, err;
    const int status = run_sim(options, out, err);
    return {status, out.str(), err.str()};
}

// The last line of the text without its newlines. For "a\nb\n" `end` is 2 and `start` is 1, which
// gives "b". Empty text gives an empty string: both searches return npos, and npos + 1 wraps to a
// length of 0.
std::string last_line(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    const std::size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST(Sim, PassingScriptPrintsTranscriptAndSummary) {
    // The wait outlasts the time scene 0 takes to hand over to scene 1. Only the three expect
    // lines are counted in the summary; open and wait add nothing to "passed".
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
        {"number beyond a double in a scene", "open 0\n", TEST_DATA_DIR "/bad_number", settings,
         "bad_number/s.json: cannot be read: line 2, column 20: number overflow parsing '1e400'"},
        {"number beyond a double in the settings", "open 0\n", scenes, TEST_DATA_DIR "/bad_number/settings.json",
         "bad_number/settings.json: line 1, column 22: not valid JSON: number overflow parsing '-1e309'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SimResult r = run(c.script, c.scenes, c.settings);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The summary is printed even when the input is refused, so a reader of the transcript can
        // rely on its last line being there.
        EXPECT_EQ(last_line(r.out), "0 passed, 0 failed");
    }
}

TEST(Sim, NumbersOutsideTheirRangeAreScriptErrorsOnTheirLine) {
    // Values that would turn into something plausible if they were cut to 32 bits or to a float:
    // 4294967298 is 2^32 + 2 and would open scene 2, 4294967296 would become scene 0, and 1e-50
    // would round to a rate of 0. 1e39 and 4e38 exceed the largest float, about 3.4e38. In the
    // last case 1e-12 s at 1e30 fps is 1e18 frames, below 2^63 (about 9.2e18) and accepted, while
    // 1e-10 s is 1e20 and refused.
    const std::pair<std::string, std::string> cases[] = {
        {"open 4294967298", "open takes a build index (int32)"},
        {"open 2147483648", "open takes a build index (int32)"},
        {"open -2147483649", "open takes a build index (int32)"},
        {"pref set Key_CashtOTAL 2147483648", "pref takes set NAME INT (int32)"},
        {"open 0\ncall Loading Loading.x 4294967297", "call takes PATH TYPE.HANDLER [INT] (int32)"},
        {"open 0\nexpect scene 4294967296", "expect scene takes a build index (int32)"},
        {"open 0\nexpect pref Key_CashtOTAL -2147483649", "expect pref takes NAME INT|none (int32)"},
        {"fps 0", "fps takes a frame rate above 0"},
        {"fps 1e-50", "fps takes a frame rate above 0"},
        {"fps 1e39", "fps takes a frame rate above 0"},
        {"timescale 1e39", "timescale takes a scale (>= 0, a float)"},
        {"open 0\nmove Loading 1e300 0 0", "move takes PATH X Y Z (floats)"},
        {"open 0\nturn Loading 0 -1e39 0", "turn takes PATH X Y Z (floats)"},
        {"open 0\naxis Horizontal 4e38", "axis takes NAME VALUE (a float)"},
        {"open 0\nexpect position Loading 0 0 1e40", "expect position takes PATH X Y Z [TOL] (floats)"},
        {"open 0\nwait 1e300", "wait takes seconds (>= 0), fewer than 2^63 frames"},
        {"fps 1e30\nopen 0\nwait 1e-12\nwait 1e-10", "wait takes seconds (>= 0), fewer than 2^63 frames"},
    };
    for (const auto& [script, message] : cases) {
        SCOPED_TRACE(script);
        // The refusal has to come before any step runs: the last case holds an acceptable wait of
        // 1e18 frames, which would never finish if it were started.
        const SimResult r = run(script + "\n");
        EXPECT_EQ(r.status, 2);
        const std::string line = std::to_string(std::count(script.begin(), script.end(), '\n') + 1);
        EXPECT_NE(r.err.find("test.scn:" + line + ": " + message), std::string::npos) << r.err;
    }
}

TEST(Sim, FramesOfAnyLengthEndPromptly) {
    // At these rates one frame holds billions of physics steps, or more than a float counts; a
    // frame runs at most a few.
    for (const char* fps : {"0.00000001", "1e-30", "3e-38"}) {
        SCOPED_TRACE(fps);
        // One frame lasts 1e8 s at the first rate and about 3.3e37 s at the last, which still fits
        // a float. Scene 1 must be open after three of them, so the game has to move on as well as
        // return quickly.
        const SimResult r = run(std::string("fps ") + fps + "\nopen 0\nframes 3\nexpect scene 1\n");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
    }
}

TEST(Sim, AFolderAsTheScriptExitsWithTwo) {
    SimOptions options;
    options.prefs_path = ":memory:";
    // `script_text` is left unset, so the runner has to read this path itself. The temporary
    // directory serves as a folder that exists on the machine running the test.
    options.script_file = std::filesystem::temp_directory_path().string();
    options.scenes_dir = ROADBOUND_SCENES_DIR;
    options.settings_file = ROADBOUND_CONFIG_DIR "/settings.json";
    std::ostringstream out, err;
    EXPECT_EQ(run_sim(options, out, err), 2);
    EXPECT_NE(err.str().find(options.script_file + ": cannot be read: it is a folder"), std::string::npos) << err.str();
    EXPECT_EQ(last_line(out.str()), "0 passed, 0 failed");
}

TEST(Sim, AStringOfAnyBytesIsShownInAFailedExpectation) {
    // The byte 0xff cannot occur in valid UTF-8. The script is still accepted and the field still
    // set, which is why the status is 1 and not 2; the transcript shows the byte as U+FFFD,
    // encoded as ef bf bd.
    const SimResult r = run("open 0\nset LoadingText Label.text \xff\nexpect field LoadingText Label.text x\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("expect failed at line 3: Label.text of LoadingText is \"\xef\xbf\xbd\", expected x"), std::string::npos)
        << r.out;
}

TEST(Sim, SameScriptAndSeedGiveTheSameTranscript) {
    // Opens scenes repeatedly and reseeds halfway, so both the seed from the options and the one
    // set by the script must lead to the same results.
    const std::string script =
        "pref set Key_LevelType 13\nopen 2\nframes 2\nseed 7\nopen 2\nframes 2\nopen 1\nwait 1\nopen 1\nframes 3\n";
    const SimResult first = run(script, ROADBOUND_SCENES_DIR, ROADBOUND_CONFIG_DIR "/settings.json", 42);
    const SimResult second = run(script, ROADBOUND_SCENES_DIR, ROADBOUND_CONFIG_DIR "/settings.json", 42);
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out, second.out);
    // Keeps the comparison above from passing on two transcripts that are equal only because the
    // game logged nothing.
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
    // The shape of a step is judged without looking at the scene, so a wrong key name, a wrong key
    // state, a missing state name or a word other than true or false gives status 2 instead of a
    // failed expectation.
    const std::pair<const char*, const char*> cases[] = {
        {"open 0\nkey jump down\n", "test.scn:2: key takes back|fire|zoom|reload|crouch|pause|up|down|left|right|accept down|up"},
        {"open 0\nkey fire pressed\n", "test.scn:2: key takes back|fire|zoom|reload|crouch|pause|up|down|left|right|accept down|up"},
        {"open 0\nexpect anim Creature state\n", "test.scn:2: expect anim takes PATH state NAME or PATH PARAM VALUE"},
        {"open 0\nexpect enabled Creature Panel maybe\n", "test.scn:2: expect enabled takes PATH TYPE true|false"},
    };
    for (const auto& [script, message] : cases) {
        const SimResult r = run(script, TEST_DATA_DIR "/anim");
        EXPECT_EQ(r.status, 2) << script;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

TEST(Sim, HitKillAndRemoveStepsAreCheckedWhenTheScriptIsRead) {
    // The amount of a hit and the delay of a remove are optional, but must be well formed when
    // given; kill accepts no amount at all. The last hit is well formed and is refused only for
    // standing before the first open.
    const std::pair<const char*, const char*> cases[] = {
        {"open 0\nhit\n", "test.scn:2: hit takes PATH [AMOUNT]"},
        {"open 0\nhit Zombie lots\n", "test.scn:2: hit takes PATH [AMOUNT]"},
        {"open 0\nhit Zombie 10 20\n", "test.scn:2: hit takes PATH [AMOUNT]"},
        {"open 0\nkill Zombie 10\n", "test.scn:2: kill takes a PATH"},
        {"open 0\nremove Zombie -1\n", "test.scn:2: remove takes PATH [SECONDS]"},
        {"hit Zombie\nopen 0\n", "test.scn:1: \"hit\" cannot run before the first open"},
    };
    for (const auto& [script, message] : cases) {
        const SimResult r = run(script, TEST_DATA_DIR "/creatures");
        EXPECT_EQ(r.status, 2) << script;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

// A hit or kill request that finds no damage receiver on the entity or above it fails its line.
TEST(Sim, HitsWithoutReceiversFail) {
    const SimResult r = run("open 0\nhit Player\nkill Ground\nhit Zombie/StepLeft 5\nexpect field Zombie Movenav.life 90\n",
                            TEST_DATA_DIR "/creatures");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("step failed at line 2: neither the entity at Player nor an ancestor has a DamageReceiver"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("step failed at line 3: neither the entity at Ground nor an ancestor has a DamageReceiver"),
              std::string::npos) << r.out;
    EXPECT_EQ(last_line(r.out), "1 passed, 2 failed");
}

// A save that is not a database: moved aside untouched, reported, and the game starts from defaults.
TEST(Sim, BrokenSaveIsMovedAsideAndTheGameStartsFromDefaults) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "roadbound-sim-broken-save";
    // The folder has a fixed name, so leftovers of a run that stopped before its cleanup must go
    // first; an old ".broken-1" file would disturb the name checked below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string save = (dir / "prefs.sqlite3").string();
    const std::string garbage = "this is not a database, but it is somebody's file\n";
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // run opens the file. Binary mode keeps them exactly as written for the comparison later.
    std::ofstream(save, std::ios::binary) << garbage;

    // The run recovers by itself: the error is reported in the transcript, yet the status stays 0.
    // The last step writes to the new store that takes the old one's path.
    const SimResult r = run("open 0\nexpect pref Key_Loading none\nwait 5.1\nexpect scene 1\npref set Key_CashtOTAL 70\n",
                            ROADBOUND_SCENES_DIR, ROADBOUND_CONFIG_DIR "/settings.json", 1, save);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string moved = save + ".broken-1";
    EXPECT_NE(r.out.find("[0] error: prefs: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(save), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(moved), std::string::npos) << r.out;
    std::ifstream in(moved, std::ios::binary);
    // The parentheses around the first iterator are needed: without them the line would declare a
    // function instead of a string.
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, garbage);

    // A second run on the same path shows that the replacement is a working store: it kept the 70
    // and opens without another error.
    const SimResult again = run("open 0\nexpect pref Key_CashtOTAL 70\n", ROADBOUND_SCENES_DIR,
                                ROADBOUND_CONFIG_DIR "/settings.json", 1, save);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out.find("error:"), std::string::npos) << again.out;
    std::filesystem::remove_all(dir);
}

// A pilot that says a fixed list of lines, one batch per call.
class ListPilot : public Pilot {
public:
    explicit ListPilot(std::vector<std::vector<std::string>> batches) : batches_(std::move(batches)) {}
    bool next(Game&, std::vector<std::string>& lines) override {
        // Returning false ends the pilot's run and leaves `lines` untouched. Such a call is not
        // counted, so `asked()` is the number of batches handed out: two batches give 2, even
        // after a third call.
        if (asked_ == batches_.size()) return false;
        lines = batches_[asked_++];
        return true;
    }
    std::size_t asked() const { return asked_; }

private:
    std::vector<std::vector<std::string>> batches_;
    std::size_t asked_ = 0;
};

// Like `run`, but with a pilot that takes over when the script ends. The options hold only a
// pointer to it, so it stays the caller's and can be asked afterwards how many batches were taken.
SimResult fly(const std::string& script, ListPilot& pilot) {
    SimOptions options;
    options.script_file = "test.scn";
    options.script_text = script;
    options.scenes_dir = ROADBOUND_SCENES_DIR;
    options.settings_file = ROADBOUND_CONFIG_DIR "/settings.json";
    options.pilot = &pilot;
    std::ostringstream out, err;
    const int status = run_sim(options, out, err);
    return {status, out.str(), err.str()};
}

TEST(Pilot, StepsGoOnAfterTheScriptAsAPlayersInputs) {
    // The script only opens the scene; the waiting and the click come from the pilot. The second
    // batch shows that the runner asks again after a batch that succeeded.
    ListPilot pilot({{"frames 300", "click Consent/Accept"}, {"frames 1"}});
    const SimResult r = fly("open 0\n", pilot);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(pilot.asked(), 2u);
    EXPECT_NE(r.out.find("scene 1 opened"), std::string::npos) << r.out;
}

// Only a player's steps: a pilot that asks to move, set, call or expect fails its line, and its
// run ends there rather than asking again.
TEST(Pilot, StepsThatNoPlayerHasFailAndEndThePilotsRun) {
    const struct {
        const char* line;
    } cases[] = {{"move Loading 0 0 0"}, {"set Loading Loading.loadindtime 0"}, {"call Loading Loading.wake"},
                 {"expect scene 0"},     {"pref set Key_CashtOTAL 5"},           {"open 1"},
                 {"clik Consent"}};
    for (const auto& c : cases) {
        // The second batch is there to be noticed: if the runner asked again after the failure,
        // `asked()` would be 2 and the 400 frames could bring up scene 1.
        ListPilot pilot({{c.line}, {"frames 400"}});
        const SimResult r = fly("open 0\n", pilot);
        // Even "clik", which is no step at all, gives status 1 and not 2: a pilot's lines arrive
        // while the game runs, so a bad one is a failed step and not an unreadable script.
        EXPECT_EQ(r.status, 1) << c.line << "\n" << r.out;
        EXPECT_EQ(pilot.asked(), 1u) << c.line;
        EXPECT_EQ(r.out.find("scene 1 opened"), std::string::npos) << c.line << "\n" << r.out;
        // "expect scene 0" would be true at this point, but it is refused before it is evaluated
        // and so counts as failed, not as passed.
        EXPECT_EQ(last_line(r.out), "0 passed, 1 failed") << c.line;
    }
}

}  // namespace
}  // namespace rb
