// What the animation step costs per animator, against a plain loop doing the same work.
//
// BM_AnimatedFrame runs whole frames (Game::frame, 60 Hz) of a scene of N entities, each with an
// Animator walking a looping 1 s state with root motion, two events a pass and two transitions
// whose conditions are tested every frame (and never hold), and the component its events call.
// BM_BareAnimLoop does the same per entity on plain structs in a vector: advance the time, find
// the events passed and call them through a function pointer, test the two conditions, move the
// position along the rotation. The event handlers are out of line with an asm body in both.
//
// "allocs_per_frame" must read 0: frames may not allocate.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "bench/counting_new.h"
#include "bench/temp_dir.h"
#include "engine/game.h"
#include "engine/registry.h"
#include "engine/scene_file.h"
#include "engine/settings.h"

namespace {

constexpr float frame_dt = 1.0f / 60.0f;

int g_steps = 0;

class Feet : public rb::Component {
public:
    void Step1();
    void Step2();
    static void describe(rb::Describe<Feet>& d) {
        d.handler<&Feet::Step1>("Step1");
        d.handler<&Feet::Step2>("Step2");
    }
};

__attribute__((noinline)) void Feet::Step1() {
    ++g_steps;
    asm volatile("");
}
__attribute__((noinline)) void Feet::Step2() {
    ++g_steps;
    asm volatile("");
}

const rb::Registry& registry() {
    static const rb::Registry instance = [] {
        rb::Registry r;
        rb::register_engine_types(r);
        r.add<Feet>("Feet");
        return r;
    }();
    return instance;
}

bool write_scene(const std::filesystem::path& dir, int count) {
    const std::string animator = R"({ "type": "Animator", "fields": {
        "apply_root_motion": true,
        "parameters": [ { "name": "Speed", "type": "float", "value": 1 }, { "name": "Stop", "type": "trigger" } ],
        "states": [ { "name": "Walk", "length": 1, "loop": true, "root_motion": [0, 0, 1.2],
                      "events": [ { "time": 0.25, "component": "Feet", "handler": "Step1" },
                                  { "time": 0.75, "component": "Feet", "handler": "Step2" } ] },
                    { "name": "Idle", "length": 1, "loop": true } ],
        "transitions": [ { "from": "Walk", "to": "Idle", "when": [ { "param": "Speed", "less": 0 } ] },
                         { "from": "any", "to": "Idle", "when": [ { "param": "Stop" } ] } ] } })";
    std::string scene = "{ \"entities\": [\n";
    for (int i = 0; i < count; ++i)
        scene += std::string(i ? ",\n" : "") + "{ \"name\": \"E" + std::to_string(i) + "\", \"rotation\": [0, " +
                 std::to_string(i % 360) + ", 0], \"components\": [ { \"type\": \"Feet\" }, " + animator + " ] }";
    scene += "\n] }\n";
    return bench::write_file(dir / "build.json", "{ \"scenes\": [\"anim.json\"] }\n") && bench::write_file(dir / "anim.json", scene);
}

void counters(benchmark::State& state, int count, std::uint64_t allocations) {
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_animator"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_AnimatedFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    bench::TempDir dir("rb-anim-bench");
    if (!dir.ok() || !write_scene(dir.path(), count)) {
        state.SkipWithError("cannot write the scene");
        return;
    }
    std::vector<rb::SceneError> errors;
    auto library = rb::SceneLibrary::load(dir.path(), registry(), errors);
    if (!library || !errors.empty()) {
        state.SkipWithError(errors.empty() ? "the scene did not load" : errors.front().text().c_str());
        return;
    }
    rb::Game game(registry(), *library, rb::Settings{}, rb::GameOptions{});
    game.scenes().open_now(0);
    // One second of frames: every animator must have run both of its events.
    g_steps = 0;
    for (int i = 0; i < 60; ++i) game.frame(frame_dt);
    if (g_steps != 2 * count) {
        state.SkipWithError("the animators did not run their events");
        return;
    }
    const std::uint64_t allocations = timed_allocations(state, [&] { game.frame(frame_dt); });
    counters(state, count, allocations);
}

// The floor: the same work per entity on plain data.
struct BareEvent {
    double time;
    void (*call)(Feet&);
};

struct BareAnimated {
    double time = 0.0;
    float speed = 1.0f;
    float length = 1.0f;
    glm::vec3 root_motion{0.0f, 0.0f, 1.2f};
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float speed_param = 1.0f;
    bool stop_trigger = false;
    int state = 0;
    std::vector<BareEvent> events;
};

void BM_BareAnimLoop(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<BareAnimated> all(static_cast<std::size_t>(count));
    Feet feet;
    for (int i = 0; i < count; ++i) {
        all[static_cast<std::size_t>(i)].rotation = glm::angleAxis(glm::radians(static_cast<float>(i % 360)), glm::vec3(0, 1, 0));
        all[static_cast<std::size_t>(i)].events = {{0.25, [](Feet& f) { f.Step1(); }}, {0.75, [](Feet& f) { f.Step2(); }}};
    }
    const std::uint64_t allocations = timed_allocations(state, [&] {
        benchmark::DoNotOptimize(all.data());
        for (BareAnimated& a : all) {
            const double from = a.time;
            const double advance = static_cast<double>(frame_dt) * a.speed;
            a.time += advance;
            a.position += a.rotation * (a.root_motion * static_cast<float>(advance));
            const double length = a.length;
            for (double pass = std::floor(from / length); pass <= std::floor(a.time / length); pass += 1.0)
                for (const BareEvent& e : a.events) {
                    const double at = pass * length + e.time;
                    if (at > from && at <= a.time) e.call(feet);
                }
            if ((a.state == 0 && a.speed_param < 0.0f) || (a.state != 1 && a.stop_trigger)) {
                a.state = 1;
                a.time = 0.0;
            }
        }
    });
    counters(state, count, allocations);
}

BENCHMARK(BM_AnimatedFrame)->Arg(1'000)->Arg(10'000);
BENCHMARK(BM_BareAnimLoop)->Arg(1'000)->Arg(10'000);

}  // namespace

BENCHMARK_MAIN();
