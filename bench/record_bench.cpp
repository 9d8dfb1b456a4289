// What recording costs a headless frame of the game's own scenes.
//
// BM_Frame runs frames of a scene (the menu, the play scene) as the headless runner does
// (time per frame is 1 / items_per_second);
// BM_RecordedFrame runs the same frames with the recorder listening, which counts the frame
// into its current run of equal frame times and, after every frame that ends a second of game
// time, takes a state digest (a walk over the whole scene). The ratio of the two is the
// recording's share of a frame; "bytes_per_10min" is the recording's size for ten minutes.
// BM_Digest times one digest alone, walking the whole scene (a digest reuses the last walk while
// nothing it covers changed, as in a still menu). BM_RecordingShare times the recorder against
// the frames it hears, frame by frame in one run: on a shared machine the steadiest figure.
// BM_InputCheckShare decodes ten minutes with a steering change every frame and, in the same
// run, checks those inputs alone as the decoder does: "check_share_pct" is the checks' share.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "app/recorder.h"
#include "app/scenario.h"
#include "engine/game.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"
#include "game/state/StringKeys.h"

namespace {

using namespace rb;

struct Fixture {
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SceneLibrary> library;
    bool ok = false;

    Fixture() {
        auto read = Settings::read_file(ROADBOUND_SOURCE_DIR "/config/settings.json");
        if (!std::holds_alternative<Settings>(read)) return;
        settings = std::make_unique<Settings>(std::get<Settings>(std::move(read)));
        std::vector<SceneError> errors;
        library = SceneLibrary::load(ROADBOUND_SOURCE_DIR "/scenes", game_registry(), *settings, errors);
        ok = errors.empty() && library;
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

constexpr float frame_time = 1.0f / 60.0f;

// Each iteration plays the first ten seconds of a fresh game in the scene, so both variants
// time the same frames; making the game is not timed.
constexpr int frames_per_iteration = 600;

// A quiet game of the fixture's scenes with a level type stored, a recorder that has heard it
// start, and `scene` open.
struct Session {
    static GameOptions quiet() {
        GameOptions options;
        options.log_sink = [](LogLevel, std::string_view) {};
        return options;
    }
    Session(const Fixture& f, int scene) : game(game_registry(), *f.library, *f.settings, quiet()) {
        game.system().set_opener([](std::string_view) {});
        game.prefs().set_int(StringKeys::Key_LevelType, 1);
        recorder.started(game);
        opened = game.scenes().open_now(scene);
    }
    Game game;
    Recorder recorder{Recording{"bench", 1, 0, 0, {}, {}, {}, {}}};
    bool opened = false;
};

void run(benchmark::State& state, bool recorded) {
    const Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the game's scenes did not load");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Session session(f, static_cast<int>(state.range(0)));
            if (!session.opened) {
                state.SkipWithError("the scene did not open");
                return;
            }
            Game& game = session.game;
            Recorder& recorder = session.recorder;
            state.ResumeTiming();
            for (int i = 0; i < frames_per_iteration; ++i) {
                game.frame(frame_time);
                if (recorded) recorder.framed(frame_time);
            }
            state.PauseTiming();
            recorder.finished();
            bytes = recorder.bytes().size();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * frames_per_iteration);
    // Set in both variants (0 without recording): the CSV report wants the same counters in every run.
    state.counters["bytes_per_10min"] =
        benchmark::Counter(recorded ? static_cast<double>(bytes) * 36000.0 / frames_per_iteration : 0.0);
}

// The recorder's share of a frame measured frame by frame in one game: each frame is timed,
// then the recorder hearing it, then an empty span (the cost of reading the clock, taken off
// both). The machine's noise falls on both sides alike, which the separate runs above cannot
// promise on a shared machine. "recording_share_pct" is the recorder's time over the frames'.
void BM_RecordingShare(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the game's scenes did not load");
        return;
    }
    Clock::duration plain{}, recorded{}, empty{};
    for (auto _ : state) {
        state.PauseTiming();
        {
            Session session(f, static_cast<int>(state.range(0)));
            if (!session.opened) {
                state.SkipWithError("the scene did not open");
                return;
            }
            Game& game = session.game;
            Recorder& recorder = session.recorder;
            state.ResumeTiming();
            for (int i = 0; i < frames_per_iteration; ++i) {
                const auto t0 = Clock::now();
                game.frame(frame_time);
                const auto t1 = Clock::now();
                recorder.framed(frame_time);
                const auto t2 = Clock::now();
                const auto t3 = Clock::now();
                plain += t1 - t0;
                recorded += t2 - t1;
                empty += t3 - t2;
            }
            state.PauseTiming();
            recorder.finished();
        }
        state.ResumeTiming();
    }
    const double frame = std::chrono::duration<double>(plain - empty).count();
    const double recording = std::chrono::duration<double>(recorded - empty).count();
    state.counters["recording_share_pct"] = benchmark::Counter(frame > 0 ? 100.0 * recording / frame : 0.0);
}

// One state digest of the open scene, taken by the recorder once per second of game time.
void BM_Digest(benchmark::State& state) {
    const Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the game's scenes did not load");
        return;
    }
    GameOptions options;
    options.log_sink = [](LogLevel, std::string_view) {};
    Game game(game_registry(), *f.library, *f.settings, std::move(options));
    game.prefs().set_int(StringKeys::Key_LevelType, 1);
    if (!game.scenes().open_now(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the scene did not open");
        return;
    }
    game.frame(frame_time);
    for (auto _ : state) benchmark::DoNotOptimize(StateDigest::of(game));
}

// Every input of a recording is checked as a step when it is decoded: what that costs a decode
// of the worst case of the desktop game, ten minutes at 60 frames per second with a steering
// change in every frame.
void BM_InputCheckShare(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Recording r;
    r.version = "bench";
    r.inputs.push_back({0, {"open", "1"}});
    constexpr int frames = 36000;
    for (int f = 0; f < frames; ++f)
        r.inputs.push_back({static_cast<std::uint64_t>(f), {"axis", "Steer", std::to_string((f % 200) / 100.0 - 1.0)}});
    r.frames.push_back({frames, frame_time});
    const std::string bytes = r.encode();
    Clock::duration decoding{}, checking{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto decoded = Recording::decode(bytes);
        benchmark::DoNotOptimize(decoded);
        const auto t1 = Clock::now();
        std::size_t wrong = 0;
        bool opened = false;
        for (const Recording::Input& input : r.inputs) {
            wrong += !check_input(input.words, opened).empty();
            opened = true;
        }
        benchmark::DoNotOptimize(wrong);
        const auto t2 = Clock::now();
        decoding += t1 - t0;
        checking += t2 - t1;
    }
    const double decode = std::chrono::duration<double>(decoding).count();
    const double check = std::chrono::duration<double>(checking).count();
    state.counters["check_share_pct"] = benchmark::Counter(decode > 0 ? 100.0 * check / decode : 0.0);
}

void BM_Frame(benchmark::State& state) { run(state, false); }
void BM_RecordedFrame(benchmark::State& state) { run(state, true); }

// Scene 1 is the menu, scene 2 the play scene.
BENCHMARK(BM_Frame)->Arg(1)->Arg(2);
BENCHMARK(BM_RecordedFrame)->Arg(1)->Arg(2);
BENCHMARK(BM_Digest)->Arg(1)->Arg(2);
BENCHMARK(BM_RecordingShare)->Arg(1)->Arg(2);
BENCHMARK(BM_InputCheckShare);

}  // namespace

BENCHMARK_MAIN();
