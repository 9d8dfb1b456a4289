// A chase without navigation, the same work any engine can be given: a player circling at 50 m
// and N creatures walking straight at it, 600 whole engine frames at 60 Hz.
//
// Player: at (50, 0, 0); in frame k = 1…600 it moves to (50 cos a, 0, 50 sin a), a = 0.2 k / 60
// (in double, stored as float). Creatures: placed in creation order by the 32-bit LCG
// s = s × 1664525 + 1013904223 from s = 12345, x = −100 + 200 s / 2³² (s stepped first, in
// double), then z the same way, y = 0; each holds a reference to the player and flags
// attack = false, walk = true. Every frame, after the player and in creation order, a creature
// takes t = p − pos, d = |t| (float); if d > 1e-4 it looks at p and moves pos += t min(0.05, d) / d;
// if d < 3 it sets attack = true, walk = false for good.
//
// BM_ChaseFrames times Game::frame 600 times (the frame loop with its clock, starts, physics,
// update, navigation, sequences, late update, gui and end-of-frame steps; the creatures are bench
// components with an update). BM_ChaseBareLoop does the same arithmetic on plain arrays of glm
// vectors and quaternions: the floor. Both check the checksums after 600 frames (the number of
// creatures with attack set, and Σ (x + z) in double in creation order) against the known values,
// and fail when they differ.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "bench/temp_dir.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "engine/registry.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/transform.h"

namespace {

namespace fs = std::filesystem;

constexpr int frame_count = 600;
constexpr float frame_dt = 1.0f / 60.0f;

struct Expected {
    int creatures;
    int attacking;
    double sum;  // Σ (x + z), to 3 decimals
};
constexpr Expected expected[] = {{100, 9, 1559.090}, {1'000, 54, 14322.751}, {10'000, 531, 134803.349}};

const Expected* expected_for(int n) {
    for (const Expected& e : expected)
        if (e.creatures == n) return &e;
    return nullptr;
}

glm::vec3 player_at(int k) {
    const double a = 0.2 * k / 60.0;
    return {static_cast<float>(50.0 * std::cos(a)), 0.0f, static_cast<float>(50.0 * std::sin(a))};
}

// The LCG placement, in creation order.
std::vector<glm::vec3> placements(int n) {
    std::uint32_t s = 12345;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(-100.0 + 200.0 * static_cast<double>(s) / 4294967296.0);
    };
    std::vector<glm::vec3> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float x = next();
        const float z = next();
        out.push_back({x, 0.0f, z});
    }
    return out;
}

// One creature's step: shared by the component and the bare loop, so both do the same arithmetic.
inline void chase_step(const glm::vec3& p, glm::vec3& pos, bool& attack, bool& walk, glm::quat* facing,
                       rb::Transform* transform) {
    const glm::vec3 t = p - pos;
    const float d = glm::length(t);
    if (d > 1e-4f) {
        if (transform) transform->look_at(p);
        else *facing = rb::Transform::look_rotation(t);
        pos += t * std::min(0.05f, d) / d;
    }
    if (d < 3.0f) {
        attack = true;
        walk = false;
    }
}

// --- the engine side: two bench components ---

class CirclingPlayer : public rb::Component {
public:
    void update() override;
    int k = 0;
};

void CirclingPlayer::update() { transform().set_local_position(player_at(++k)); }

class Chaser : public rb::Component {
public:
    void update() override;
    rb::Ref<rb::Entity> player;
    bool attack = false;
    bool walk = true;
};

void Chaser::update() {
    rb::Transform& t = transform();
    glm::vec3 pos = t.local_position();
    chase_step(player->transform().local_position(), pos, attack, walk, nullptr, &t);
    t.set_local_position(pos);
}

const rb::Registry& registry() {
    static const rb::Registry instance = [] {
        rb::Registry r;
        rb::register_engine_types(r);
        r.add<CirclingPlayer>("CirclingPlayer");
        r.add<Chaser>("Chaser");
        return r;
    }();
    return instance;
}

// A scenes folder with the player and a creature template; the benchmark places `n` copies of
// the creature after the player in code, since a scene file holds at most
// SceneLibrary::max_scene_entities entities.
class ChaseFolder {
public:
    ChaseFolder() {
        const std::string scene =
            "{\n  \"templates\": { \"Creature\": { \"name\": \"Creature\", \"components\": [ { \"type\": \"Chaser\" } ] } },\n"
            "  \"entities\": [\n    { \"name\": \"Player\", \"tag\": \"Player\", \"position\": [50, 0, 0], "
            "\"components\": [ { \"type\": \"CirclingPlayer\" } ] }\n  ]\n}\n";
        ok_ = dir_.ok() && bench::write_file(dir_.path() / "build.json", "{ \"scenes\": [\"chase.json\"] }\n") &&
              bench::write_file(dir_.path() / "chase.json", scene);
        std::vector<rb::SceneError> errors;
        if (ok_) library_ = rb::SceneLibrary::load(dir_.path(), registry(), errors);
        creature_ = ok_ && library_ && errors.empty() ? library_->find_template("Creature", 0) : nullptr;
        ok_ = creature_ != nullptr;
    }
    bool ok() const { return ok_; }
    const rb::SceneLibrary& library() const { return *library_; }
    const rb::TemplateAsset* creature() const { return creature_; }

private:
    bench::TempDir dir_{"rb-chase-bench"};
    std::unique_ptr<rb::SceneLibrary> library_;
    const rb::TemplateAsset* creature_ = nullptr;
    bool ok_ = false;
};

std::string checksum_problem(int n, int attacking, double sum) {
    const Expected* e = expected_for(n);
    if (!e) return {};
    char text[160];
    if (attacking != e->attacking || std::fabs(sum - e->sum) > 0.0005) {
        std::snprintf(text, sizeof(text), "checksums %d and %.3f, expected %d and %.3f", attacking, sum, e->attacking,
                      e->sum);
        return text;
    }
    return {};
}

void set_counters(benchmark::State& state, int n) {
    state.counters["creatures"] = n;
    // Seconds per creature per frame, shown with its unit by the reporter.
    state.counters["per_creature_frame"] = benchmark::Counter(
        static_cast<double>(n) * frame_count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ChaseFrames(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ChaseFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("the chase scene could not be written or read");
        return;
    }
    std::string problem;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<rb::Game>(registry(), folder.library(), rb::Settings{}, rb::GameOptions{});
        game->scenes().open_now(0);
        for (int i = 0; i < n; ++i) game->scenes().instantiate(rb::TemplateRef{folder.creature()});
        const auto& roots = game->scenes().roots();
        rb::Entity* player = roots.front().get();
        const std::vector<glm::vec3> at = placements(n);
        std::vector<Chaser*> chasers;
        chasers.reserve(static_cast<std::size_t>(n));
        for (std::size_t i = 1; i < roots.size(); ++i) {
            roots[i]->transform().set_position(at[i - 1]);
            Chaser* c = roots[i]->get_component<Chaser>();
            c->player = player;
            chasers.push_back(c);
        }
        state.ResumeTiming();
        for (int k = 0; k < frame_count; ++k) game->frame(frame_dt);
        state.PauseTiming();
        int attacking = 0;
        double sum = 0.0;
        for (const Chaser* c : chasers) {
            attacking += c->attack;
            const glm::vec3 p = c->transform().position();
            sum += static_cast<double>(p.x) + static_cast<double>(p.z);
        }
        if (problem.empty()) problem = checksum_problem(n, attacking, sum);
        if (static_cast<int>(chasers.size()) != n) problem = "the scene lacks creatures";
        game.reset();
        state.ResumeTiming();
    }
    if (!problem.empty()) state.SkipWithError(problem.c_str());
    set_counters(state, n);
}

void BM_ChaseBareLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string problem;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<glm::vec3> pos = placements(n);
        std::vector<glm::quat> facing(pos.size(), glm::quat(1, 0, 0, 0));
        std::vector<char> attack(pos.size(), 0);
        std::vector<char> walk(pos.size(), 1);
        glm::vec3 player(50, 0, 0);
        state.ResumeTiming();
        for (int k = 1; k <= frame_count; ++k) {
            player = player_at(k);
            for (std::size_t i = 0; i < pos.size(); ++i) {
                bool a = attack[i], w = walk[i];
                chase_step(player, pos[i], a, w, &facing[i], nullptr);
                attack[i] = a;
                walk[i] = w;
            }
            benchmark::DoNotOptimize(facing.data());
            benchmark::ClobberMemory();
        }
        state.PauseTiming();
        int attacking = 0;
        double sum = 0.0;
        for (std::size_t i = 0; i < pos.size(); ++i) {
            attacking += attack[i];
            sum += static_cast<double>(pos[i].x) + static_cast<double>(pos[i].z);
        }
        if (problem.empty()) problem = checksum_problem(n, attacking, sum);
        state.ResumeTiming();
    }
    if (!problem.empty()) state.SkipWithError(problem.c_str());
    set_counters(state, n);
}

BENCHMARK(BM_ChaseFrames)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChaseBareLoop)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
