// What the animation step costs per animator, against a plain loop doing the same work.
//
// BM_AnimatedFrame runs whole frames (Game::frame, 60 Hz) of a scene of N entities, each with an
// Animator walking a looping 1 s state with root motion, two events a pass and two transitions
// whose conditions are tested every frame (and never hold), and the component its events call.
// BM_BareAnimLoop does the same per entity on plain structs in a vector: advance the time, find
// the events passed and call them through a function pointer, test the two conditions, move the
// position along the rotation. The event handlers are out of line with an asm body in both.
//
// BM_PosedFrame and BM_BarePoseLoop add the parts: each entity has four child parts (legs and
// arms), which its walking state poses by tracks of three keys of position and rotation each
// while a cross-fade from its idle state blends the first half second; the plain loop samples
// the same keys out of plain arrays and writes the same local poses.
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
#include "engine/anim/animator.h"
#include "engine/entity.h"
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

constexpr const char* limbs[] = {"LegL", "LegR", "ArmL", "ArmR"};

// Three keys a pass: swung forward, back, forward again; the arms against the legs.
std::string limb_track(const char* limb, bool against) {
    const char* forward = against ? "[-30, 0, 0]" : "[30, 0, 0]";
    const char* back = against ? "[30, 0, 0]" : "[-30, 0, 0]";
    return std::string(R"({ "part": "Figure/)") + limb + R"(", "keys": [ { "time": 0, "position": [0, 0.9, 0], "rotation": )" +
           forward + R"( }, { "time": 0.5, "position": [0, 0.95, 0], "rotation": )" + back +
           R"( }, { "time": 1, "position": [0, 0.9, 0], "rotation": )" + forward + " } ] }";
}

bool write_scene(const std::filesystem::path& dir, int count, bool parts) {
    std::string tracks;
    std::string figure;
    if (parts) {
        for (int i = 0; i < 4; ++i) {
            tracks += std::string(i ? ", " : "") + limb_track(limbs[i], i == 1 || i == 2);
            figure += std::string(i ? ", " : "") + "{ \"name\": \"" + limbs[i] + "\", \"position\": [0, 0.9, 0] }";
        }
        tracks = R"(, "tracks": [ )" + tracks + " ]";
        figure = R"(, "children": [ { "name": "Figure", "children": [ )" + figure + " ] } ]";
    }
    const std::string animator = R"({ "type": "Animator", "fields": {
        "apply_root_motion": true,
        "parameters": [ { "name": "Speed", "type": "float", "value": 1 }, { "name": "Stop", "type": "trigger" } ],
        "states": [ { "name": "Walk", "length": 1, "loop": true, "root_motion": [0, 0, 1.2],
                      "events": [ { "time": 0.25, "component": "Feet", "handler": "Step1" },
                                  { "time": 0.75, "component": "Feet", "handler": "Step2" } ])" + tracks + R"( },
                    { "name": "Idle", "length": 1, "loop": true } ],
        "transitions": [ { "from": "Walk", "to": "Idle", "when": [ { "param": "Speed", "less": 0 } ] },
                         { "from": "any", "to": "Idle", "when": [ { "param": "Stop" } ] } ] } })";
    std::string scene = "{ \"entities\": [\n";
    for (int i = 0; i < count; ++i)
        scene += std::string(i ? ",\n" : "") + "{ \"name\": \"E" + std::to_string(i) + "\", \"rotation\": [0, " +
                 std::to_string(i % 360) + ", 0], \"components\": [ { \"type\": \"Feet\" }, " + animator + " ]" + figure + " }";
    scene += "\n] }\n";
    return bench::write_file(dir / "build.json", "{ \"scenes\": [\"anim.json\"] }\n") && bench::write_file(dir / "anim.json", scene);
}

void counters(benchmark::State& state, int count, std::uint64_t allocations) {
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_animator"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void animated_frames(benchmark::State& state, bool parts) {
    const int count = static_cast<int>(state.range(0));
    bench::TempDir dir("rb-anim-bench");
    if (!dir.ok() || !write_scene(dir.path(), count, parts)) {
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
    if (parts) {
        // Every animator starts again in Idle and fades into Walk: the frames time the blend too.
        std::vector<rb::Animator*> animators;
        for (const auto& e : game.scenes().roots())
            if (auto* a = e->get_component<rb::Animator>()) animators.push_back(a);
        int frames_since = 0;
        const std::uint64_t allocations = timed_allocations(state, [&] {
            if (frames_since++ % 60 == 0)
                for (rb::Animator* a : animators) {
                    a->play("Idle");
                    a->cross_fade("Walk", 0.5f);
                }
            game.frame(frame_dt);
        });
        counters(state, count, allocations);
        return;
    }
    const std::uint64_t allocations = timed_allocations(state, [&] { game.frame(frame_dt); });
    counters(state, count, allocations);
}

void BM_AnimatedFrame(benchmark::State& state) { animated_frames(state, false); }
void BM_PosedFrame(benchmark::State& state) { animated_frames(state, true); }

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

// The floor of the posed frames: the same keys on plain arrays, the same blend in its first
// half second, the same local poses written.
struct BareKey {
    float time;
    glm::vec3 position;
    glm::quat rotation;
};

struct BarePart {
    BareKey keys[3];
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint64_t version = 0;
};

struct BarePosed {
    BareAnimated walk;
    double fade_time = 0.0;
    BarePart parts[4];
};

glm::quat bare_blend(const glm::quat& a, const glm::quat& b, float w) { return glm::slerp(a, b, w); }

void BM_BarePoseLoop(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<BarePosed> all(static_cast<std::size_t>(count));
    Feet feet;
    for (int i = 0; i < count; ++i) {
        BarePosed& b = all[static_cast<std::size_t>(i)];
        b.walk.rotation = glm::angleAxis(glm::radians(static_cast<float>(i % 360)), glm::vec3(0, 1, 0));
        b.walk.events = {{0.25, [](Feet& f) { f.Step1(); }}, {0.75, [](Feet& f) { f.Step2(); }}};
        for (int p = 0; p < 4; ++p) {
            const float sign = (p == 1 || p == 2) ? -1.0f : 1.0f;
            const glm::quat forward = glm::angleAxis(glm::radians(30.0f * sign), glm::vec3(1, 0, 0));
            const glm::quat back = glm::angleAxis(glm::radians(-30.0f * sign), glm::vec3(1, 0, 0));
            b.parts[p].keys[0] = {0.0f, {0, 0.9f, 0}, forward};
            b.parts[p].keys[1] = {0.5f, {0, 0.95f, 0}, back};
            b.parts[p].keys[2] = {1.0f, {0, 0.9f, 0}, forward};
            b.parts[p].position = {0, 0.9f, 0};
        }
    }
    std::uint64_t stamp = 0;
    int frames_since = 0;
    const std::uint64_t allocations = timed_allocations(state, [&] {
        benchmark::DoNotOptimize(all.data());
        const bool restart = frames_since++ % 60 == 0;
        for (BarePosed& b : all) {
            BareAnimated& a = b.walk;
            if (restart) {
                a.time = 0.0;
                b.fade_time = 0.0;
            }
            const double from = a.time;
            const double advance = static_cast<double>(frame_dt) * a.speed;
            a.time += advance;
            b.fade_time += frame_dt;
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
            const double t = std::fmod(a.time, length);
            const float weight = b.fade_time < 0.5 ? static_cast<float>(b.fade_time / 0.5) : 1.0f;
            for (BarePart& p : b.parts) {
                const int k = t < p.keys[1].time ? 0 : 1;
                const BareKey& k0 = p.keys[k];
                const BareKey& k1 = p.keys[k + 1];
                const float w = static_cast<float>((t - k0.time) / (k1.time - k0.time));
                glm::vec3 position = k0.position + (k1.position - k0.position) * w;
                glm::quat rotation = bare_blend(k0.rotation, k1.rotation, w);
                if (weight < 1.0f) {
                    // Idle has no tracks: the rest pose.
                    position = glm::vec3(0, 0.9f, 0) + (position - glm::vec3(0, 0.9f, 0)) * weight;
                    rotation = bare_blend(glm::quat(1, 0, 0, 0), rotation, weight);
                }
                if (p.position != position) {
                    p.position = position;
                    p.version = ++stamp;
                }
                if (p.rotation != rotation) {
                    p.rotation = glm::normalize(rotation);
                    p.version = ++stamp;
                }
            }
        }
    });
    counters(state, count, allocations);
}

BENCHMARK(BM_AnimatedFrame)->Arg(1'000)->Arg(10'000);
BENCHMARK(BM_BareAnimLoop)->Arg(1'000)->Arg(10'000);
// Six entities each: a scene holds at most 10,000.
BENCHMARK(BM_PosedFrame)->Arg(100)->Arg(1'000);
BENCHMARK(BM_BarePoseLoop)->Arg(100)->Arg(1'000);

}  // namespace

BENCHMARK_MAIN();
