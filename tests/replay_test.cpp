// Recording a headless run and replaying it: identical replays, a changed input named by the
// frame where the state first differs, and recordings refused for what they were made with.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/input_steps.h"
#include "app/recording.h"
#include "app/state_digest.h"
#include "app/replay.h"
#include "app/scenario.h"
#include "app/sim_runner.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui/label.h"
#include "game/register_game_types.h"
#include "support/scene_lookup.h"
#include "support/shared_scenes.h"
#include "support/temp_dir.h"

namespace rb {
namespace {

namespace fs = std::filesystem;

// These two serve both for recording and as the defaults for replaying, because a replay is
// refused when its scenes or settings differ from those of the recording.
const std::string scenes_dir = ROADBOUND_SCENES_DIR;
const std::string settings_file = ROADBOUND_CONFIG_DIR "/settings.json";

// A file that can't be opened yields an empty string rather than an error, so callers that depend
// on the content must check for that.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating matters because some tests write the same name several times: a shorter recording
// must not keep the tail of a longer one. The stream closes on return, so the file is complete
// when replay opens it.
void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// decode gives either a recording or a message. ASSERT can't be used in a function that returns a
// value, so a message is reported as a test failure and an empty Recording is returned, which lets
// the caller's own checks go on.
Recording decoded(const std::string& bytes) {
    auto r = Recording::decode(bytes);
    if (auto* bad = std::get_if<std::string>(&r)) ADD_FAILURE() << *bad;
    return std::holds_alternative<Recording>(r) ? std::get<Recording>(std::move(r)) : Recording{};
}

// The code is 0 for an identical replay, 1 for a divergence, which is reported in `out`, and 2 for
// a refused recording, which is reported in `err`.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Each test gets its own temporary folder. The usual path through it is record, then optionally
// decode, alter and encode again, and then replay.
class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.ok()); }

    std::string file(const std::string& name) const { return dir_.file(name); }

    // Records the script; its expectations must hold.
    std::string record(const std::string& script, const std::string& name, const std::string& prefs = ":memory:",
                       std::uint64_t seed = 1) {
        SimOptions sim;
        sim.script_file = name + ".scn";
        sim.script_text = script;
        sim.scenes_dir = scenes_dir;
        sim.settings_file = settings_file;
        // The default store is SQLite's in-memory database, so a recording starts without values
        // left behind by another run.
        sim.prefs_path = prefs;
        sim.seed = seed;
        sim.quiet = true;
        sim.record_file = file(name + ".rbrec");
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(run_sim(sim, out, err), 0) << out.str() << err.str();
        return sim.record_file;
    }

    Outcome replay(const std::string& path, const std::string& scenes = scenes_dir, const std::string& settings = settings_file) {
        std::ostringstream out;
        std::ostringstream err;
        // The three fields are all strings and are filled by position, so swapping two of them
        // would still compile.
        const int code = run_replay({path, scenes, settings}, out, err);
        return {code, out.str(), err.str()};
    }

    test::TempDir dir_{"replay_test"};
};

TEST_F(ReplayTest, RecordedScenariosReplayIdentically) {
    // Menus and buttons, the play scene's countdown and pause, random choices of the spawner
    // and of a random start.
    for (const char* name : {"full_game", "pause_time_scale", "spawner_cadence", "level_type_13_random_start",
                             "ads_rotation_across_scenes"}) {
        SCOPED_TRACE(name);
        const std::string script = read_bytes(fs::path(TEST_SCENARIOS_DIR) / (std::string(name) + ".scn"));
        ASSERT_FALSE(script.empty());
        // The seed differs from record's default of 1, so the check of r.seed shows that the given
        // seed reached the file.
        const std::string path = record(script, name, ":memory:", 7);
        const Recording r = decoded(read_bytes(path));
        EXPECT_EQ(r.seed, 7u);
        EXPECT_GT(r.frame_count(), 0u);
        EXPECT_FALSE(r.checkpoints.empty());
        EXPECT_FALSE(r.inputs.empty());
        const Outcome replayed = replay(path);
        EXPECT_EQ(replayed.code, 0) << replayed.err;
        EXPECT_EQ(replayed.out, "replay: identical\n");
    }
}

// Each script has to finish twice: once in record, which also expects exit code 0, and once in
// replay.
TEST_F(ReplayTest, RecordingsOfFarDrivesAndHugeTimeScalesReplayToTheEnd) {
    // A player driven or moved a world away (navigation's tile arithmetic), a time scale of 1e30
    // (the walkers' looping step events): once a crash and a hang in replay.
    const char* const scripts[] = {
        "open 6\naxis Horizontal -1e30\nframes 30\n",
        "open 5\nmove Player -1e30 1e-38 2147483647\nwait 0.5\n",
        "open 5\nframes 5\ntimescale 1e30\nframes 3\n",
    };
    int n = 0;
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        // The counter gives each script a file of its own, far0 to far2.
        const std::string path = record(script, "far" + std::to_string(n++));
        const Outcome replayed = replay(path);
        EXPECT_EQ(replayed.code, 0) << replayed.err;
        EXPECT_EQ(replayed.out, "replay: identical\n");
    }
}

TEST_F(ReplayTest, StoredValuesAtTheStartAreRecordedAndReplayed) {
    // The block below closes the store before the recorded run opens the same file.
    const std::string store = file("prefs.sqlite3");
    {
        Log log;
        Prefs prefs(log, store);
        ASSERT_TRUE(prefs.persistent());
        prefs.set_int("1574684484", 3);  // Key_LevelType
        // The recording has to hold the whole store, not just the keys that the game happens to
        // ask for.
        prefs.set_int("key-the-game-never-reads", -5);
    }
    const std::string path = record("open 2\nframes 200\n", "stored", store);
    const Recording r = decoded(read_bytes(path));
    const std::vector<std::pair<std::string, std::int32_t>> expected = {{"1574684484", 3}, {"key-the-game-never-reads", -5}};
    EXPECT_EQ(r.stored, expected);
    // replay is given no store path, so the stored values can only come from the recording.
    EXPECT_EQ(replay(path).out, "replay: identical\n");

    // Without them the replay starts from another state.
    Recording bare = r;
    // Everything else in the recording stays as it was, so the divergence can only come from the
    // missing values.
    bare.stored.clear();
    write_bytes(file("bare.rbrec"), bare.encode());
    const Outcome changed = replay(file("bare.rbrec"));
    EXPECT_EQ(changed.code, 1);
    // rfind with position 0 tests for a prefix. The frame number and the reason after it are left
    // open.
    EXPECT_EQ(changed.out.rfind("replay: diverged at frame ", 0), 0u) << changed.out;
}

TEST_F(ReplayTest, OneChangedInputNamesTheFrameWhereItDiverges) {
    // `input` is the step as it is recorded, `changed` replaces it in the decoded recording, and
    // `part` is the difference that the replay must name.
    struct Case {
        std::vector<std::string> input;
        std::vector<std::string> changed;
        const char* part;
    };
    const std::vector<Case> cases = {
        {{"pref", "set", "Key_CashtOTAL", "40"}, {"pref", "set", "Key_CashtOTAL", "41"}, "stored values differ"},
        {{"move", "HUD", "0", "0", "0"}, {"move", "HUD", "0", "0", "0.5"}, "transforms differ"},
        {{"deactivate", "HUD/Main/Cash"}, {"activate", "HUD/Main/Cash"}, "active flags differ"},
        {{"timescale", "0.5"}, {"timescale", "0.25"}, "the clock differs"},
    };
    for (const Case& c : cases) {
        std::string step;
        for (const std::string& w : c.input) step += w + " ";
        SCOPED_TRACE(step);
        // The 150 frames before the step give checkpoints that must still agree, and the 200 after
        // it leave room for one that must not.
        const std::string script = "pref set Key_LevelType 5\nopen 2\nframes 150\n" + step + "\nframes 200\n";
        const std::string path = record(script, "changed");
        Recording r = decoded(read_bytes(path));
        EXPECT_EQ(replay(path).out, "replay: identical\n");

        // The input is found by its words, and its frame is then checked: it comes after `frames
        // 150`, so it must be stamped with 150.
        Recording::Input* input = nullptr;
        for (Recording::Input& i : r.inputs)
            if (i.words == c.input) input = &i;
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(input->frame, 150u);
        input->words = c.changed;
        // The first checkpoint after the changed input, and the one before it.
        std::uint64_t first_after = 0;
        std::uint64_t before = 0;
        // A checkpoint at the input's own frame counts as lying before it. If checkpoints stood at
        // 120 and 180, an input at 150 would give before = 120 and first_after = 180. The 0 in
        // first_after stands for "none found yet", so later checkpoints don't overwrite it.
        for (const Recording::Checkpoint& checkpoint : r.checkpoints) {
            if (checkpoint.frame <= input->frame) before = checkpoint.frame;
            else if (first_after == 0) first_after = checkpoint.frame;
        }
        ASSERT_GT(first_after, 0u);
        write_bytes(file("changed.rbrec"), r.encode());
        const Outcome changed = replay(file("changed.rbrec"));
        EXPECT_EQ(changed.code, 1);
        // The states are compared only at checkpoints, so the message names the first checkpoint
        // after the input, not frame 150 itself.
        EXPECT_EQ(changed.out, "replay: diverged at frame " + std::to_string(first_after) + ": " + c.part +
                                   " (identical at frame " + std::to_string(before) + ")\n");
    }
}

TEST_F(ReplayTest, RecordingsOfOtherVersionsScenesOrSettingsAndDamagedFilesAreRefused) {
    const std::string path = record("open 1\nframes 90\n", "base");
    const std::string bytes = read_bytes(path);
    // Encoding it again keeps the file well formed, so the version is the only reason left to
    // refuse it.
    Recording other_version = decoded(bytes);
    other_version.version = "0.0.0-other";
    write_bytes(file("version.rbrec"), other_version.encode());
    const std::string other_settings = file("settings.json");
    // One more newline leaves the JSON's meaning alone, yet the settings must count as different.
    write_bytes(other_settings, read_bytes(settings_file) + "\n");
    write_bytes(file("truncated.rbrec"), bytes.substr(0, bytes.size() / 2));
    // The opening matches a recording's, so this gets as far as the header and must be refused
    // there.
    write_bytes(file("garbage.rbrec"), "RBREC1\nnot really");

    struct Case {
        std::string file;
        std::string scenes;
        std::string settings;
        std::string message;
    };
    const std::vector<Case> cases = {
        {file("version.rbrec"), scenes_dir, settings_file,
         "replay: " + file("version.rbrec") + " was recorded by roadbound 0.0.0-other, this is roadbound "},
        {path, TEST_DATA_DIR "/lifecycle", settings_file,
         "replay: " + path + " was recorded with other scenes than " TEST_DATA_DIR "/lifecycle"},
        {path, scenes_dir, other_settings, "replay: " + path + " was recorded with other settings than " + other_settings},
        {file("truncated.rbrec"), scenes_dir, settings_file, "replay: " + file("truncated.rbrec") + ": a damaged "},
        {file("garbage.rbrec"), scenes_dir, settings_file,
         "replay: " + file("garbage.rbrec") + ": a damaged recording: a damaged header"},
        {file("missing.rbrec"), scenes_dir, settings_file, "replay: " + file("missing.rbrec") + ": cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome refused = replay(c.file, c.scenes, c.settings);
        EXPECT_EQ(refused.code, 2);
        // Only the start of the message is compared, since some endings vary, such as the version
        // of the running program.
        EXPECT_EQ(refused.err.rfind(c.message, 0), 0u) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
}

// Refusal has to come before reading: opening a FIFO that has no writer blocks, and /dev/zero
// never reaches an end, so reading either would hang the test.
TEST_F(ReplayTest, OnlyRegularFilesAreRead) {
    const std::string fifo = file("pipe.rbrec");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(file("folder.rbrec"));
    struct Case {
        std::string file;
        std::string message;
    };
    const std::vector<Case> cases = {
        {file("folder.rbrec"), "cannot be read: it is a folder, not a recording"},
        {fifo, "cannot be read: not a regular file"},
        {"/dev/zero", "cannot be read: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome refused = replay(c.file);
        EXPECT_EQ(refused.code, 2);
        EXPECT_EQ(refused.err, "replay: " + c.file + ": " + c.message + "\n");
        EXPECT_EQ(refused.out, "");
    }
}

TEST_F(ReplayTest, InputsThatAreNotStepsMakeADamagedRecording) {
    const Recording base = decoded(read_bytes(record("open 1\nframes 30\nclick Main/Missions\nframes 100\n", "base")));
    // The two inputs are the open at index 0 and the click at index 1; `frames` lines are stored
    // as frame times, not as inputs.
    ASSERT_EQ(base.inputs.size(), 2u);
    struct Case {
        std::size_t input;
        std::vector<std::string> words;
        std::string problem;
    };
    // Most cases overwrite the click. The one at index 0 overwrites the open, which leaves a click
    // with no scene opened before it.
    const std::vector<Case> cases = {
        {1, {"key", "nothing", "down"}, "key takes back|fire|zoom|reload|crouch|pause|up|down|left|right|accept down|up"},
        {1, {"frames", "99999999"}, "\"frames\" is not an input"},
        {1, {"expect", "scene", "3"}, "\"expect\" is not an input"},
        {0, {"click", "Main/Missions"}, "\"click\" cannot run before the first open"},
        {1, {"teleport", "Main"}, "unknown step \"teleport\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        Recording r = base;
        r.inputs[c.input].words = c.words;
        write_bytes(file("damaged.rbrec"), r.encode());
        // The same damage is checked twice: in decode's own message, and in what replay makes of
        // it with the file name in front. The byte position is left open.
        const auto read = Recording::decode(read_bytes(file("damaged.rbrec")));
        ASSERT_TRUE(std::holds_alternative<std::string>(read));
        EXPECT_EQ(std::get<std::string>(read).rfind("an input that is not a step (" + c.problem + ") at byte ", 0), 0u)
            << std::get<std::string>(read);
        const Outcome refused = replay(file("damaged.rbrec"));
        EXPECT_EQ(refused.code, 2);
        EXPECT_EQ(refused.err.rfind("replay: " + file("damaged.rbrec") + ": a damaged recording: an input that is not a step (" +
                                        c.problem + ")",
                                    0),
                  0u)
            << refused.err;
        EXPECT_EQ(refused.out, "");
    }
}

// Frames that no checkpoint judges run no longer than the longest stretch between checkpoints
// (at least a minute at 60 frames per second), and the first divergence ends the replay: a
// recording of a hundred million frames is over in moments either way.
TEST_F(ReplayTest, FramesAreBoundByTheCheckpointsAndTheFirstDivergenceEndsTheReplay) {
    const Recording base = decoded(read_bytes(record("open 1\nframes 90\n", "base")));
    ASSERT_EQ(base.frame_count(), 90u);
    ASSERT_EQ(base.checkpoints.back().frame, 90u);
    // 99,999,000 frames, which with the 90 recorded ones come to 99,999,090. Running them one by
    // one would take far too long for a test.
    constexpr std::uint64_t appended = 100'000'000 - 1000;

    // A crash report's recording ends without the final checkpoint; here its frames go on
    // without game time (as at a time scale of 0), so no second begins that could diverge.
    Recording tail = base;
    // Without the checkpoint at frame 90, the last one left lies earlier, and nothing after it can
    // be judged.
    tail.checkpoints.pop_back();
    const std::uint64_t last = tail.checkpoints.back().frame;
    // One entry holds a count and the time of each frame, so this single line adds all the
    // appended frames.
    tail.frames.push_back({appended, 0.0f});
    // The replay may go only unchecked_frames past the last checkpoint, however many frames the
    // recording claims.
    EXPECT_EQ(tail.replayed_frames(), last + Recording::unchecked_frames);
    write_bytes(file("tail.rbrec"), tail.encode());
    const Outcome cut = replay(file("tail.rbrec"));
    EXPECT_EQ(cut.code, 1);
    EXPECT_EQ(cut.out, "replay: diverged at frame " + std::to_string(last + Recording::unchecked_frames) +
                           ": the run goes on past the recording (identical at frame " + std::to_string(last) + ")\n");

    Recording wrong = base;
    // One flipped bit in the first part is enough to make the first checkpoint disagree, and the
    // message must then speak of transforms.
    wrong.checkpoints.front().digest.parts[0] ^= 1;
    wrong.frames.push_back({appended, 1.0f / 60});
    // A checkpoint at the very end means that no frame is beyond judgement, so replayed_frames no
    // longer cuts anything off. Its copied digest needn't be right, because the replay stops long
    // before it.
    wrong.checkpoints.push_back({90 + appended, base.checkpoints.back().digest});
    EXPECT_EQ(wrong.replayed_frames(), wrong.frame_count());
    write_bytes(file("wrong.rbrec"), wrong.encode());
    const Outcome stopped = replay(file("wrong.rbrec"));
    EXPECT_EQ(stopped.code, 1);
    // No checkpoint had agreed before this one, so the last identical frame is given as 0.
    EXPECT_EQ(stopped.out, "replay: diverged at frame " + std::to_string(base.checkpoints.front().frame) +
                               ": transforms differ (identical at frame 0)\n");
}

TEST_F(ReplayTest, DamagedRecordingsAreReadSafely) {
    const std::string bytes = read_bytes(record("open 1\nframes 30\nclick Main/Missions\nframes 100\n", "base"));
    // Every cut and a changed byte at every place: refused, or read as what is left.
    int refused = 0;
    // The last size is the whole file, so the loop covers the uncut recording as well as each
    // shorter piece.
    for (std::size_t size = 0; size <= bytes.size(); ++size)
        refused += std::holds_alternative<std::string>(Recording::decode(bytes.substr(0, size)));
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string damaged = bytes;
        // XOR with a nonzero mask changes the byte whatever its value was, so no round tests an
        // undamaged copy.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
        if (auto r = Recording::decode(damaged); std::holds_alternative<Recording>(r)) {
            // The undamaged recording has two inputs. The loose limit catches a damaged count that
            // would make up a long list of them.
            EXPECT_LE(std::get<Recording>(r).inputs.size(), 100u);
        }
    }
    // Keeps the test from passing if decode were to accept everything.
    EXPECT_GT(refused, 0);
}

TEST_F(ReplayTest, RecordingKeepsInputsAndFrameTimesCompact) {
    // Ten minutes at 60 frames per second with a steering change every frame, the worst case
    // of the desktop game.
    std::string script = "open 1\n";
    // The value climbs from -1.0 to 0.99 in steps of 0.01 and starts again after 200 frames, so it
    // differs from the one before in each frame and each change has to be stored.
    for (int f = 0; f < 600 * 60; ++f) script += "axis Steer " + std::to_string((f % 200) / 100.0 - 1.0) + "\nframes 1\n";
    const std::string path = record(script, "long");
    const auto size = fs::file_size(path);
    // One mebibyte over 36,000 frames leaves about 29 bytes for a frame together with its input.
    EXPECT_LT(size, 1024u * 1024u);
    const Recording r = decoded(read_bytes(path));
    EXPECT_EQ(r.frame_count(), 36000u);
    // 600 * 60 = 36,000 axis steps plus the open.
    EXPECT_EQ(r.inputs.size(), 36001u);
    EXPECT_EQ(replay(path).out, "replay: identical\n");
    std::cout << "ten minutes with an input every frame: " << size << " bytes\n";
}

// A digest taken with a memo of the last walk equals one walked afresh after every kind of
// change, and the part that change belongs to differs from before it. Components past what an
// entity keeps as bits are read one by one: both ways are covered.
TEST(StateDigestMemo, EveryKindOfChangeIsSeenAsAFreshWalkSeesIt) {
    test::SharedScenes shared;
    shared.read(ROADBOUND_SCENES_DIR);
    GameOptions options;
    options.log_sink = [](LogLevel, std::string_view) {};
    Game game(game_registry(), shared.library(), shared.settings(), std::move(options));
    ASSERT_TRUE(game.scenes().open_now(1));
    game.frame(1.0f / 60.0f);
    Entity& crowded = test::entity_at(game.scenes(), "Main/Missions");
    // With 70 labels the last index is at least 69. It is kept as an index and used by a later
    // case, so no case may add components to this entity.
    for (int i = 0; i < 70; ++i) crowded.add_component<Label>();
    const std::size_t last = crowded.components().size() - 1;

    // The values are used as indexes into StateDigest::parts, so their order must match the order
    // of the parts there.
    enum Part { transforms, active, enabled, stored };
    struct Case {
        const char* change;
        Part part;
        std::function<void(Game&)> make;
    };
    const auto at = [](Game& g, const char* path) -> Entity& { return test::entity_at(g.scenes(), path); };
    // The cases run in this order on one game. Those that look up Main/Missions must come before
    // the reparent, which makes that path invalid, and LevelSelect is removed last because earlier
    // cases use it.
    const Case cases[] = {
        {"a local position", transforms,
         [&](Game& g) { at(g, "Main/Missions").transform().set_local_position(glm::vec3(3, 2, 1)); }},
        {"a top-level look_at", transforms,
         [](Game& g) {
             Transform& t = g.scenes().roots().front()->transform();
             t.look_at(t.position() + glm::vec3(1.0f, 0.3f, 0.7f));
         }},
        {"a switch-on", active, [&](Game& g) { at(g, "LevelSelect").set_active(!at(g, "LevelSelect").active_self()); }},
        {"a component switched", enabled,
         [&](Game& g) {
             // Flipping the flag, instead of setting it to a fixed value, makes this a real change
             // whatever state the component starts in.
             Component& c = *at(g, "Main/Missions").components().front();
             c.set_enabled(!c.enabled());
         }},
        {"the last of many components switched", enabled,
         [&](Game&) { crowded.components()[last]->set_enabled(!crowded.components()[last]->enabled()); }},
        {"a reparent", active, [&](Game& g) { at(g, "Main/Missions").set_parent(nullptr); }},
        {"a component added", enabled, [&](Game& g) { at(g, "LevelSelect").add_component<Label>(); }},
        {"a stored value", stored, [](Game& g) { g.prefs().set_int("Key_Memo", g.prefs().get_int("Key_Memo") + 1); }},
        {"a removal", active,
         [&](Game& g) {
             g.scenes().remove(at(g, "LevelSelect"));
             g.frame(1.0f / 60.0f);
         }},
    };
    // One memo serves all the cases, so each digest starts from what the walks before it left
    // there. A fresh memo per case wouldn't show stale entries.
    StateDigest::Memo memo;
    for (const Case& c : cases) {
        const StateDigest before = StateDigest::of(game, memo);
        EXPECT_EQ(StateDigest::of(game, memo), before) << "nothing changed: " << c.change;
        c.make(game);
        const StateDigest after = StateDigest::of(game, memo);
        // The call without a memo walks everything afresh and is the reference for the one above.
        EXPECT_EQ(after, StateDigest::of(game)) << c.change;
        // Needed besides the comparison with the fresh walk: if both walks overlooked the change,
        // they would still agree with each other.
        EXPECT_NE(after.parts[c.part], before.parts[c.part]) << c.change;
    }
    shared.reset();
}

// The window writes each axis value as text in its recording; the replay reads the step back
// as the scenario runner does (a double, made a float). Any float must come back bit for bit,
// or the replay drives with another value than the player did.
TEST(InputSteps, AnAxisValueWrittenInARecordingReadsBackAsTheSameFloat) {
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 1.0f / 3.0f, -0.7f * 0.1f, 12345.678f,
                            std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (const float v : values) {
        const std::string text = InputSteps::number_text(v);
        auto parsed = parse_script("open 0\naxis Horizontal " + text + "\n", "axis.scn");
        ASSERT_TRUE(std::holds_alternative<Script>(parsed)) << text << ": " << std::get<ScriptError>(parsed).message;
        // The words are `axis`, `Horizontal` and the number, so the number is at index 2.
        const std::string& word = std::get<Script>(parsed).steps.back().words[2];
        double read = 0;
        std::from_chars(word.data(), word.data() + word.size(), read);
        const float back = static_cast<float>(read);
        // Compares bits because == treats -0.0f and 0.0f as equal and would let a lost sign
        // through.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
}

}  // namespace
}  // namespace rb

namespace rb {
namespace {

// Digests and file hashes must come out the same on a 32-bit build (the browser's): the stored
// values' keys hash as this platform's std::hash did when the existing recordings were made.
TEST(PlatformHashes, KeysHashAsTheSixtyFourBitLibraryDoesAtEveryLength) {
    static_assert(sizeof(std::size_t) == 8, "the reference is a 64-bit build's std::hash");
    std::string key;
    // Lengths from 0 to 41 cover each remainder after whole groups of eight bytes, with up to five
    // such groups in front.
    for (int length = 0; length <= 41; ++length) {
        EXPECT_EQ(key_hash(key), std::hash<std::string_view>{}(key)) << "length " << length;
        // Every third byte is 0xe9, which is negative where char is signed, so a hash that widens
        // bytes with their sign gives a different result. The comparison comes before the append,
        // so length 0 is tested too.
        key += static_cast<char>(length % 3 == 0 ? 0xe9 : 'a' + length);
    }
    for (const std::string_view real : {"Cash", "Level1Unlocked", "consent", "SelectedCar", "music_volume"})
        EXPECT_EQ(key_hash(real), std::hash<std::string_view>{}(real)) << real;
}

// A text is hashed as its length followed by its bytes. With the length in front, adding "ab" and
// then "c" feeds the hash something other than "a" and then "bc".
TEST(PlatformHashes, ATextsLengthIsHashedAsEightBytes) {
    Hash64 text;
    text.add(std::string_view("scene.json"));
    Hash64 by_hand;
    // "scene.json" has 10 characters. The explicit 64-bit type fixes the length at eight bytes
    // even where std::size_t has four.
    by_hand.add_number(std::uint64_t{10});
    by_hand.add("scene.json", 10);
    EXPECT_EQ(text.value(), by_hand.value());
}

}  // namespace
}  // namespace rb
