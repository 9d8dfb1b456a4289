// What the particle step costs per emitter, against a bare loop doing the same work.
//
// BM_ParticleFrame runs whole frames (Game::frame, 60 Hz) of a scene of N world-space emitters,
// each emitting 60 particles a second that live one second under gravity and drag, so every
// pool holds 60 particles in a steady state: per frame each ages, moves and retires its
// particles and makes one new one (a random direction in a cone and a random speed and life).
// BM_BareParticleLoop does the same per emitter on plain structs in vectors with the same
// generator. The difference is what the component (its update hook, its transform reads, the
// quality share) adds per emitter.
//
// "allocs_per_frame" must read 0: frames may not allocate.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "bench/counting_new.h"
#include "bench/temp_dir.h"
#include "engine/game.h"
#include "engine/registry.h"
#include "engine/render/particle_emitter.h"
#include "engine/rng.h"
#include "engine/scene_file.h"
#include "engine/settings.h"

namespace {

constexpr float frame_dt = 1.0f / 60.0f;
constexpr int per_pool = 64;

const rb::Registry& registry() {
    static const rb::Registry instance = [] {
        rb::Registry r;
        rb::register_engine_types(r);
        return r;
    }();
    return instance;
}

bool write_scene(const std::filesystem::path& dir, int count) {
    const std::string emitter = R"({ "type": "ParticleEmitter", "fields": { "capacity": 64, "rate": 60,
        "lifetime": [0.9, 1.0], "speed": [1, 3], "spread": 30, "gravity": [0, -9.81, 0], "drag": 0.5 } })";
    std::string scene = "{ \"entities\": [\n";
    for (int i = 0; i < count; ++i)
        scene += std::string(i ? ",\n" : "") + "{ \"name\": \"E" + std::to_string(i) + "\", \"position\": [" + std::to_string(i % 100) +
                 ", 0, " + std::to_string(i / 100) + "], \"components\": [ " + emitter + " ] }";
    scene += "\n] }\n";
    return bench::write_file(dir / "build.json", "{ \"scenes\": [\"particles.json\"] }\n") && bench::write_file(dir / "particles.json", scene);
}

void counters(benchmark::State& state, int count, std::uint64_t allocations) {
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_emitter"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_ParticleFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    bench::TempDir dir("rb-particle-bench");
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
    // Two seconds of frames: every pool is full of particles of every age.
    for (int i = 0; i < 120; ++i) game.frame(frame_dt);
    int live = 0;
    game.render_components().visit_emitters(game.scenes(), [&](rb::ParticleEmitter& e) {
        live += e.live();
        return true;
    });
    if (live < count * 50) {
        state.SkipWithError("the pools did not fill");
        return;
    }
    const std::uint64_t allocations = timed_allocations(state, [&] { game.frame(frame_dt); });
    counters(state, count, allocations);
}

// The floor: the same work per emitter on plain data.
struct BareParticle {
    glm::vec3 position, velocity;
    float age, life;
};

struct BarePool {
    std::vector<BareParticle> particles;
    glm::vec3 at{0.0f};
    float owed = 0.0f;
};

void BM_BareParticleLoop(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<BarePool> pools(static_cast<std::size_t>(count));
    rb::Rng rng(7);
    for (BarePool& p : pools) p.particles.reserve(per_pool);
    const glm::vec3 gravity(0.0f, -9.81f, 0.0f);
    const float spread = glm::radians(30.0f);
    auto frame = [&] {
        benchmark::DoNotOptimize(pools.data());
        const float keep = std::exp(-0.5f * frame_dt);
        for (BarePool& pool : pools) {
            for (std::size_t i = 0; i < pool.particles.size();) {
                BareParticle& p = pool.particles[i];
                p.age += frame_dt;
                if (p.age >= p.life) {
                    p = pool.particles.back();
                    pool.particles.pop_back();
                    continue;
                }
                p.velocity = p.velocity * keep + gravity * frame_dt;
                p.position += p.velocity * frame_dt;
                ++i;
            }
            pool.owed += 60.0f * frame_dt;
            const float whole = std::floor(pool.owed);
            pool.owed -= whole;
            for (int n = 0; n < static_cast<int>(whole) && pool.particles.size() < per_pool; ++n) {
                const float cos_theta = 1.0f - rng.range(0.0f, 1.0f) * (1.0f - std::cos(spread));
                const float sin_theta = std::sqrt(1.0f - cos_theta * cos_theta);
                const float phi = rng.range(0.0f, 6.2831853f);
                const glm::vec3 dir(std::cos(phi) * sin_theta, cos_theta, std::sin(phi) * sin_theta);
                const float life = rng.range(0.9f, 1.0f);
                pool.particles.push_back({pool.at, dir * rng.range(1.0f, 3.0f), 0.0f, life});
            }
        }
    };
    for (int i = 0; i < 120; ++i) frame();
    const std::uint64_t allocations = timed_allocations(state, frame);
    counters(state, count, allocations);
}

BENCHMARK(BM_ParticleFrame)->Arg(100)->Arg(1'000);
BENCHMARK(BM_BareParticleLoop)->Arg(100)->Arg(1'000);

}  // namespace

BENCHMARK_MAIN();
