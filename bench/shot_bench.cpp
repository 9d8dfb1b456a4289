// One rifle shot through a scene of 1,000 colliders, and the ray alone, beside raw Bullet ray
// tests of the same boxes, in the same run.
//
// BM_Shot: FPWeapon::fire from the view of a first-person player: the ray cast through
// PhysicsWorld::raycast (the player's own colliders skipped, triggers not hit), the receivers
// looked up on the hit entity, one damage record delivered (health lowered), the recoil kick.
// BM_LayerRay: PhysicsWorld::raycast alone, the same rays from the same muzzle.
// The raw side holds the same 1,000 boxes as static objects in a bare world with the same
// broadphase kind (dbvt), a ClosestRayResultCallback taking the hits:
//  - BM_RawConvexRay: btCollisionWorld::rayTest, Bullet's general convex cast per shape.
//    Against the layer this compares two algorithms (the layer tests boxes in closed form).
//  - BM_RawClosedFormRay: the broadphase walk with the layer's closed-form shape tests
//    (rb::ray_test). Like for like: BM_LayerRay against it is what the layer itself costs.
// All cycle through the same 64 rays, each aimed at the centre of a box in the grid's front
// layer, and each ray hits. Allocations through operator new during the timed shots are counted
// ("allocs_per_shot" must read 0).
//
// Run in a Release build: ./bench/shot_bench

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/geometric.hpp>

#include "bench/counting_new.h"
#include "bench/temp_dir.h"
#include "engine/game.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/ray_test.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"
#include "kits/shooter/damage_receiver.h"
#include "kits/shooter/fp_weapon.h"

namespace {

constexpr int side = 10;            // a 10 x 10 x 10 grid of 1 m boxes
constexpr float spacing = 3.0f;     // [m] between box centres
constexpr int ray_count = 64;
const glm::vec3 muzzle(13.5f, 13.5f, -20.0f);  // the view, in front of the grid's middle

glm::vec3 box_centre(int i) {
    return {static_cast<float>(i % side) * spacing, static_cast<float>((i / side) % side) * spacing,
            static_cast<float>(i / (side * side)) * spacing};
}

// Ray k aims at a box of the front layer (z = 0).
glm::vec3 ray_direction(int k) { return glm::normalize(box_centre((k * 7) % (side * side)) - muzzle); }

std::string shot_scene() {
    std::string s = R"({ "entities": [
      { "name": "Player", "position": [13.5, 11.9, -20],
        "components": [ { "type": "CapsuleCollider", "fields": { "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0] } } ],
        "children": [ { "name": "Rifle", "position": [0, 1.6, 0],
          "components": [ { "type": "FPWeapon", "fields": { "weapon_type": 0, "damage": 10, "range": 200, "fire_interval": 0 } } ] } ] })";
    for (int i = 0; i < side * side * side; ++i) {
        const glm::vec3 p = box_centre(i);
        s += R"(, { "name": "Target", "position": [)" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
             std::to_string(p.z) +
             R"(], "components": [ { "type": "BoxCollider" }, { "type": "DamageReceiver", "fields": { "health": 1e30 } } ] })";
    }
    return s + "] }";
}

struct ShotGame {
    ShotGame() : dir("rb-shot-bench") {
        bench::write_file(dir.path() / "build.json", R"({ "scenes": ["s.json"] })");
        bench::write_file(dir.path() / "s.json", shot_scene());
        std::vector<rb::SceneError> errors;
        library = rb::SceneLibrary::load(dir.path(), rb::game_registry(), settings, errors);
        if (!library || !errors.empty()) return;
        rb::GameOptions options;
        options.log_sink = [](rb::LogLevel, std::string_view) {};
        game = std::make_unique<rb::Game>(rb::game_registry(), *library, settings, std::move(options));
        game->scenes().open_now(0);
        game->scenes().frame(1.0f / 60.0f);  // every collider in the world
    }
    bench::TempDir dir;
    rb::Settings settings;
    std::unique_ptr<rb::SceneLibrary> library;
    std::unique_ptr<rb::Game> game;
};

void BM_Shot(benchmark::State& state) {
    ShotGame s;
    rb::Entity* player = s.game ? s.game->scenes().find("Player") : nullptr;
    rb::FPWeapon* rifle = player ? s.game->scenes().find("Player/Rifle")->get_component<rb::FPWeapon>() : nullptr;
    if (!rifle) {
        state.SkipWithError("the scene did not read");
        return;
    }
    std::vector<glm::vec3> rays;
    for (int k = 0; k < ray_count; ++k) rays.push_back(ray_direction(k));
    std::int64_t hits = 0;
    int k = 0;
    const std::uint64_t before = g_allocations.load();
    for (auto _ : state) {
        rb::Entity* hit = rifle->fire(muzzle, rays[static_cast<std::size_t>(k)], *player);
        hits += hit != nullptr;
        benchmark::DoNotOptimize(hit);
        k = (k + 1) % ray_count;
    }
    state.counters["allocs_per_shot"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.counters["colliders"] = side * side * side;
}
BENCHMARK(BM_Shot)->Unit(benchmark::kNanosecond);

void BM_LayerRay(benchmark::State& state) {
    ShotGame s;
    if (!s.game) {
        state.SkipWithError("the scene did not read");
        return;
    }
    rb::PhysicsWorld& world = s.game->physics();
    std::vector<glm::vec3> rays;
    for (int k = 0; k < ray_count; ++k) rays.push_back(ray_direction(k));
    std::int64_t hits = 0;
    int k = 0;
    const std::uint64_t before = g_allocations.load();
    for (auto _ : state) {
        const auto hit = world.raycast(muzzle, rays[static_cast<std::size_t>(k)], 200.0f);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
        k = (k + 1) % ray_count;
    }
    state.counters["allocs_per_shot"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LayerRay)->Unit(benchmark::kNanosecond);

// The boxes in a bare Bullet world, each ray through `test` (Bullet's rayTest or the layer's).
template <class Test>
void raw_rays(benchmark::State& state, Test test) {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> boxes;
    for (int i = 0; i < side * side * side; ++i) {
        const glm::vec3 p = box_centre(i);
        auto box = std::make_unique<btCollisionObject>();
        box->setCollisionShape(&shape);
        box->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        box->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world.addCollisionObject(box.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        boxes.push_back(std::move(box));
    }
    world.updateAabbs();
    std::vector<btVector3> ends;
    for (int k = 0; k < ray_count; ++k) {
        const glm::vec3 end = muzzle + ray_direction(k) * 200.0f;
        ends.emplace_back(end.x, end.y, end.z);
    }
    const btVector3 from(muzzle.x, muzzle.y, muzzle.z);
    std::int64_t hits = 0;
    int k = 0;
    for (auto _ : state) {
        btCollisionWorld::ClosestRayResultCallback callback(from, ends[static_cast<std::size_t>(k)]);
        test(world, from, ends[static_cast<std::size_t>(k)], callback);
        hits += callback.hasHit();
        benchmark::DoNotOptimize(callback.m_collisionObject);
        k = (k + 1) % ray_count;
    }
    state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    for (auto& box : boxes) world.removeCollisionObject(box.get());
}

void BM_RawConvexRay(benchmark::State& state) {
    raw_rays(state, [](btCollisionWorld& world, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result) {
        world.rayTest(from, to, result);
    });
}
BENCHMARK(BM_RawConvexRay)->Unit(benchmark::kNanosecond);

void BM_RawClosedFormRay(benchmark::State& state) {
    raw_rays(state, [](btCollisionWorld& world, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result) {
        rb::ray_test(world, from, to, result);
    });
}
BENCHMARK(BM_RawClosedFormRay)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
