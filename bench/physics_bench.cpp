// What the engine's physics layer adds to Bullet, measured beside raw Bullet in the same run.
//
// BM_LayerBoxes/N steps a scene of N dynamic 1 m boxes resting on a static floor through
// PhysicsWorld::step (entities moved in code carried in, one Bullet step, entities' transforms
// and velocity fields synced out, contacts gathered and diffed); BM_RawBoxes/N steps the same
// bodies (same shapes, masses, poses, broadphase and solver) in a bare btDiscreteDynamicsWorld.
// Sleeping is switched off in both so every body works on every step.
//
// BM_LayerVehicle runs one frame of one physics step of a scene holding a ground and a car
// with a Vehicle at full throttle, steering a circle at its top speed (the component's
// physics_step, the world step with the raycast vehicle, its wheel models placed);
// BM_RawVehicle drives the same car (tuning, wheels, motor rule, steering, wheel rays) as a
// btRaycastVehicle on the same ground in a bare world. Both report where the car ended (speed,
// height, wheels on the ground): the two must read alike.
//
// Allocations through operator new during the timed steps are counted ("allocs_per_step" must
// read 0: steps may not allocate; Bullet's own pools are not counted).
//
// BM_LayerStaticLevel: 1,000 static boxes and one resting body; the layer keeps static objects
// asleep and refreshes only the bounds of those its entities moved. Against
// BM_RawStaticLevel_RefreshAll (raw Bullet's defaults refresh every bound on every step) it
// compares two algorithms; against BM_RawStaticLevel_Asleep (raw Bullet with the statics asleep
// too) it measures the layer's own cost.
//
// BM_LayerMovers / BM_RawMovers: N kinematic bodies with a trigger each, moved every step (see
// there); the layer also delivers the triggers' reports, which raw Bullet does not.
//
// BM_DriveTwoMinutes simulates two minutes of driving headless (see there).
//
// Run in a Release build: ./bench/physics_bench

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "bench/counting_new.h"
#include "bench/temp_dir.h"
#include "engine/game.h"
#include "engine/physics/body.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/ray_test.h"
#include "engine/entity.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"

extern bool gDisableDeactivation;  // Bullet's switch for sleeping bodies

namespace {

constexpr float step = 0.02f;

// Box i of n on a square grid 1.5 m apart, resting on the floor's top at y = 0.
btVector3 box_position(int i, int n) {
    int side = 1;
    while (side * side < n) ++side;
    return {static_cast<float>(i % side) * 1.5f, 0.5f, static_cast<float>(i / side) * 1.5f};
}

std::string boxes_scene(int n) {
    std::string s = R"({ "entities": [ { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "fields": { "size": [2000, 1, 2000] } } ] })";
    for (int i = 0; i < n; ++i) {
        const btVector3 p = box_position(i, n);
        s += R"(, { "name": "Box", "position": [)" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ", " +
             std::to_string(p.z()) + R"(], "components": [ { "type": "Body" }, { "type": "BoxCollider" } ] })";
    }
    return s + "] }";
}

// A game with one scene open, read from a scratch folder.
struct SceneGame {
    explicit SceneGame(const std::string& scene) : dir("rb-physics-bench") {
        bench::write_file(dir.path() / "build.json", R"({ "scenes": ["s.json"] })");
        bench::write_file(dir.path() / "s.json", scene);
        std::vector<rb::SceneError> errors;
        library = rb::SceneLibrary::load(dir.path(), rb::game_registry(), settings, errors);
        if (!library || !errors.empty()) return;
        rb::GameOptions options;
        options.log_sink = [](rb::LogLevel, std::string_view) {};
        game = std::make_unique<rb::Game>(rb::game_registry(), *library, settings, std::move(options));
        game->scenes().open_now(0);
    }
    bench::TempDir dir;
    rb::Settings settings;
    std::unique_ptr<rb::SceneLibrary> library;
    std::unique_ptr<rb::Game> game;
};

void BM_LayerBoxes(benchmark::State& state) {
    gDisableDeactivation = true;
    const int n = static_cast<int>(state.range(0));
    SceneGame s(boxes_scene(n));
    if (!s.game) {
        state.SkipWithError("the scene did not read");
        return;
    }
    rb::PhysicsWorld& world = s.game->physics();
    for (int i = 0; i < 50; ++i) world.step(step);  // settled
    const std::uint64_t before = g_allocations.load();
    for (auto _ : state) world.step(step);
    state.counters["allocs_per_step"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["bodies"] = static_cast<double>(world.body_count());
    gDisableDeactivation = false;
}
BENCHMARK(BM_LayerBoxes)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

struct RawWorld {
    RawWorld() : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration) {
        world.setGravity(btVector3(0, -9.81f, 0));
    }
    // Objects declared after the world go first: take them out of it before that.
    void clear() {
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i) world.removeCollisionObject(world.getCollisionObjectArray()[i]);
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
};

void BM_RawBoxes(benchmark::State& state) {
    gDisableDeactivation = true;
    const int n = static_cast<int>(state.range(0));
    RawWorld raw;
    btBoxShape floor_shape(btVector3(1000, 0.5f, 1000));
    btCollisionObject floor;
    floor.setCollisionShape(&floor_shape);
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    floor.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    raw.world.addCollisionObject(&floor, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < n; ++i) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
        btVector3 inertia;
        shapes.back()->calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shapes.back().get(), inertia);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), box_position(i, n));
        info.m_angularDamping = 0.05f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        raw.world.addRigidBody(bodies.back().get());
    }
    for (int i = 0; i < 50; ++i) raw.world.stepSimulation(step, 0, step);
    for (auto _ : state) raw.world.stepSimulation(step, 0, step);
    state.counters["bodies"] = n;
    raw.clear();
    gDisableDeactivation = false;
}
BENCHMARK(BM_RawBoxes)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A level of n static boxes (children of one "Level" entity, as scenes group their scenery) and
// one dynamic box resting among them: what the layer spends on static colliders per step.
std::string level_scene(int n) {
    std::string s = R"({ "entities": [ { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "fields": { "size": [2000, 1, 2000] } } ] },
      { "name": "Crate", "position": [0.75, 0.5, 0.75], "components": [ { "type": "Body" }, { "type": "BoxCollider" } ] },
      { "name": "Level", "position": [0, 0, 0], "children": [)";
    for (int i = 0; i < n; ++i) {
        const btVector3 p = box_position(i, n) * 2.0f;
        s += std::string(i ? ", " : "") + R"({ "name": "Block", "position": [)" + std::to_string(p.x()) + ", 0.5, " +
             std::to_string(p.z()) + R"(], "components": [ { "type": "BoxCollider" } ] })";
    }
    return s + "] } ] }";
}

void BM_LayerStaticLevel(benchmark::State& state) {
    gDisableDeactivation = true;
    SceneGame s(level_scene(static_cast<int>(state.range(0))));
    if (!s.game) {
        state.SkipWithError("the scene did not read");
        return;
    }
    rb::PhysicsWorld& world = s.game->physics();
    for (int i = 0; i < 50; ++i) world.step(step);
    for (auto _ : state) world.step(step);
    gDisableDeactivation = false;
}
BENCHMARK(BM_LayerStaticLevel)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Raw Bullet holding the same level. `asleep` false: Bullet's defaults, which refresh every
// static bound on every step (another algorithm than the layer's); true: the statics asleep and
// only active bounds refreshed, as the layer keeps them (the pair then measures the layer alone).
void raw_static_level(benchmark::State& state, bool asleep) {
    gDisableDeactivation = true;
    const int n = static_cast<int>(state.range(0));
    RawWorld raw;
    raw.world.setForceUpdateAllAabbs(!asleep);
    btBoxShape floor_shape(btVector3(1000, 0.5f, 1000));
    btBoxShape block_shape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    auto add_static = [&](btCollisionShape& shape, const btVector3& at) {
        statics.push_back(std::make_unique<btCollisionObject>());
        statics.back()->setCollisionShape(&shape);
        statics.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        statics.back()->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        raw.world.addCollisionObject(statics.back().get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        if (asleep) statics.back()->forceActivationState(ISLAND_SLEEPING);
    };
    add_static(floor_shape, {0, -0.5f, 0});
    for (int i = 0; i < n; ++i) add_static(block_shape, box_position(i, n) * 2.0f);
    btVector3 inertia;
    block_shape.calculateLocalInertia(1.0f, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &block_shape, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(0.75f, 0.5f, 0.75f));
    btRigidBody crate(info);
    raw.world.addRigidBody(&crate);
    for (int i = 0; i < 50; ++i) raw.world.stepSimulation(step, 0, step);
    for (auto _ : state) raw.world.stepSimulation(step, 0, step);
    raw.clear();
    gDisableDeactivation = false;
}

// Algorithm against algorithm: the layer's sleeping statics against Bullet's refresh of them all.
void BM_RawStaticLevel_RefreshAll(benchmark::State& state) { raw_static_level(state, false); }
BENCHMARK(BM_RawStaticLevel_RefreshAll)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Like for like: what the layer adds to Bullet run as the layer runs it.
void BM_RawStaticLevel_Asleep(benchmark::State& state) { raw_static_level(state, true); }
BENCHMARK(BM_RawStaticLevel_Asleep)->Arg(1000)->Unit(benchmark::kMicrosecond);

// N kinematic movers, each a capsule body with a tall trigger box riding on it (a creature and
// its sensor), going round circles of 2 m at 2 m/s over a floor among 100 static blocks, moved
// by their entities' transforms before each step. BM_LayerMovers steps them through the layer,
// BM_RawMovers moves the same kinematic bodies and trigger objects in a bare Bullet world.
constexpr float mover_radius = 2.0f;  // [m] of the circles
constexpr float mover_speed = 2.0f;   // [m/s]

btVector3 mover_centre(int i, int n) {
    const btVector3 p = box_position(i, n) * 4.0f;
    return {p.x() + 0.5f, 0.0f, p.z() + 0.5f};
}

btVector3 block_position(int i) {
    const btVector3 p = box_position(i, 100) * 8.0f;
    return {p.x(), 0.5f, p.z()};
}

btVector3 mover_position(int i, int n, float t) {
    const float a = mover_speed / mover_radius * t + static_cast<float>(i);
    return mover_centre(i, n) + btVector3(mover_radius * std::cos(a), 0.0f, mover_radius * std::sin(a));
}

std::string movers_scene(int n) {
    std::string s = R"({ "entities": [ { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "fields": { "size": [2000, 1, 2000] } } ] })";
    for (int i = 0; i < 100; ++i) {
        const btVector3 p = block_position(i);
        s += R"(, { "name": "Block", "position": [)" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ", " + std::to_string(p.z()) +
             R"(], "components": [ { "type": "BoxCollider" } ] })";
    }
    for (int i = 0; i < n; ++i) {
        const btVector3 p = mover_position(i, n, 0.0f);
        s += R"(, { "name": "Mover)" + std::to_string(i) + R"(", "position": [)" + std::to_string(p.x()) + ", 0, " +
             std::to_string(p.z()) + R"(], "components": [ { "type": "Body", "fields": { "kinematic": true, "use_gravity": false } },
               { "type": "CapsuleCollider", "fields": { "radius": 0.35, "height": 1.45, "center": [0, 0.725, 0] } } ],
               "children": [ { "name": "Sense", "components": [ { "type": "BoxCollider", "fields": { "trigger": true, "size": [1.2, 4.5, 1.2], "center": [0, 2.25, 0] } } ] } ] })";
    }
    return s + "] }";
}

void BM_LayerMovers(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SceneGame s(movers_scene(n));
    std::vector<rb::Transform*> movers;
    for (int i = 0; s.game && i < n; ++i)
        if (rb::Entity* e = s.game->scenes().find("Mover" + std::to_string(i))) movers.push_back(&e->transform());
    if (!s.game || static_cast<int>(movers.size()) != n) {
        state.SkipWithError("the scene did not read");
        return;
    }
    rb::PhysicsWorld& world = s.game->physics();
    float t = 0.0f;
    for (auto _ : state) {
        t += step;
        for (int i = 0; i < n; ++i) {
            const btVector3 p = mover_position(i, n, t);
            movers[static_cast<std::size_t>(i)]->set_position({p.x(), p.y(), p.z()});
        }
        world.step(step);
    }
    state.counters["bodies"] = static_cast<double>(world.body_count());
}
BENCHMARK(BM_LayerMovers)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_RawMovers(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RawWorld raw;
    btBoxShape floor_shape(btVector3(1000, 0.5f, 1000));
    btBoxShape block_shape(btVector3(0.5f, 0.5f, 0.5f));
    btCapsuleShape capsule(0.35f, 0.75f);
    btCompoundShape body_shape;  // the capsule stands on the body's origin
    body_shape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.725f, 0)), &capsule);
    btBoxShape sense_shape(btVector3(0.6f, 2.25f, 0.6f));
    const btTransform sense_offset(btQuaternion::getIdentity(), btVector3(0, 2.25f, 0));
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    auto add_static = [&](btCollisionShape& shape, const btVector3& at) {
        statics.push_back(std::make_unique<btCollisionObject>());
        statics.back()->setCollisionShape(&shape);
        statics.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        statics.back()->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        raw.world.addCollisionObject(statics.back().get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    };
    add_static(floor_shape, {0, -0.5f, 0});
    for (int i = 0; i < 100; ++i) add_static(block_shape, block_position(i));
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btCollisionObject>> senses;
    for (int i = 0; i < n; ++i) {
        const btTransform at(btQuaternion::getIdentity(), mover_position(i, n, 0.0f));
        motions.push_back(std::make_unique<btDefaultMotionState>(at));
        bodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.0f, motions.back().get(), &body_shape)));
        bodies.back()->setCollisionFlags(bodies.back()->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        raw.world.addRigidBody(bodies.back().get());
        senses.push_back(std::make_unique<btCollisionObject>());
        senses.back()->setCollisionShape(&sense_shape);
        senses.back()->setWorldTransform(at * sense_offset);
        senses.back()->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        senses.back()->setActivationState(DISABLE_DEACTIVATION);
        senses.back()->setIgnoreCollisionCheck(bodies.back().get(), true);  // nor its own body
        // A world's own default would file the trigger with the static things, which it must meet.
        raw.world.addCollisionObject(senses.back().get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }
    float t = 0.0f;
    for (auto _ : state) {
        t += step;
        for (int i = 0; i < n; ++i) {
            const btTransform at(btQuaternion::getIdentity(), mover_position(i, n, t));
            motions[static_cast<std::size_t>(i)]->setWorldTransform(at);
            senses[static_cast<std::size_t>(i)]->setWorldTransform(at * sense_offset);
        }
        raw.world.stepSimulation(step, 0, step);
    }
    state.counters["bodies"] = n;
    raw.clear();
}
BENCHMARK(BM_RawMovers)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The car of both vehicle benchmarks: an 800 kg box chassis on four wheels, driving a circle of
// about 21 m at its top speed of 10 m/s (full throttle, a quarter of full steering) on a 1 km
// static ground, so it keeps driving however many steps the benchmark takes.
constexpr float car_mass = 800.0f;             // [kg]
constexpr float car_motor_force = 2500.0f;     // [N] in all
constexpr float car_max_speed = 10.0f;         // [m/s]
constexpr float car_steer = 0.25f;             // of full steering (30 degrees)
constexpr float car_max_steer = 30.0f;         // [degrees]
constexpr float car_wheel_radius = 0.4f;       // [m]
constexpr float car_suspension = 0.3f;         // [m] at rest
const btVector3 car_wheels[] = {{-0.8f, -0.2f, 1.4f}, {0.8f, -0.2f, 1.4f}, {-0.8f, -0.2f, -1.4f}, {0.8f, -0.2f, -1.4f}};

constexpr const char* vehicle_scene = R"({ "entities": [
  { "name": "Ground", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "fields": { "size": [1000, 1, 1000] } } ] },
  { "name": "Car", "position": [0, 1, 0],
    "components": [
      { "type": "Body", "fields": { "mass": 800 } },
      { "type": "BoxCollider", "fields": { "size": [1.8, 0.6, 4] } },
      { "type": "Vehicle", "fields": { "max_speed": 10, "wheels": [[-0.8, -0.2, 1.4], [0.8, -0.2, 1.4], [-0.8, -0.2, -1.4], [0.8, -0.2, -1.4]],
                                       "wheel_models": [ { "ref": "Car/W0" }, { "ref": "Car/W1" }, { "ref": "Car/W2" }, { "ref": "Car/W3" } ] } } ],
    "children": [ { "name": "W0" }, { "name": "W1" }, { "name": "W2" }, { "name": "W3" } ] } ] })";

// Where the car ended: its speed [m/s] and its distance [m] from the start, height above the
// ground, and the wheels touching it. Both sides must read alike (driving, on its wheels).
void car_counters(benchmark::State& state, const btVector3& position, const btVector3& velocity, int wheels_down) {
    state.counters["speed"] = velocity.length();
    state.counters["from_start"] = btVector3(position.x(), 0, position.z()).length();
    state.counters["height"] = position.y();
    state.counters["wheels_down"] = wheels_down;
}

// One frame of one physics step through the game: the Vehicle's physics_step (controls become
// motor and steering), the world step with the raycast vehicle, the wheel models placed.
void BM_LayerVehicle(benchmark::State& state) {
    SceneGame s(vehicle_scene);
    rb::Entity* car = s.game ? s.game->scenes().find("Car") : nullptr;
    rb::Body* body = car ? car->get_component<rb::Body>() : nullptr;
    if (!body) {
        state.SkipWithError("the scene did not read");
        return;
    }
    s.game->input().set_axis("Vertical", 1);
    s.game->input().set_axis("Horizontal", car_steer);
    for (int i = 0; i < 500; ++i) s.game->frame(step);  // up to speed, on its circle
    const std::uint64_t before = g_allocations.load();
    for (auto _ : state) s.game->frame(step);
    state.counters["allocs_per_step"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    const glm::vec3 p = car->transform().position(), v = body->get_velocity();
    rb::PhysicsWorld& world = s.game->physics();
    int down = 0;
    for (const btVector3& w : car_wheels) {
        const glm::vec3 at = car->transform().transform_point({w.x(), w.y(), w.z()});
        down += world.raycast(at, {0, -1, 0}, car_suspension + car_wheel_radius + 0.2f).has_value();
    }
    car_counters(state, {p.x, p.y, p.z}, {v.x, v.y, v.z}, down);
}
BENCHMARK(BM_LayerVehicle)->Unit(benchmark::kMicrosecond);

// The closest solid hit along a wheel's ray other than the chassis, by the same closed-form ray
// tests the layer uses (Bullet's own raycaster would stop short of the box ground and carry the
// car at another height).
class RawWheelRays : public btVehicleRaycaster {
public:
    RawWheelRays(btCollisionWorld& world, const btRigidBody& chassis) : world_(world), chassis_(chassis) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Closest : btCollisionWorld::ClosestRayResultCallback {
            Closest(const btVector3& a, const btVector3& b, const btCollisionObject* own) : ClosestRayResultCallback(a, b), own_body(own) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override { return proxy->m_clientObject != own_body; }
            const btCollisionObject* own_body;
        } callback(from, to, &chassis_);
        rb::ray_test(world_, from, to, callback);
        if (!callback.hasHit()) return nullptr;
        result.m_hitPointInWorld = callback.m_hitPointWorld;
        result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
        result.m_distFraction = callback.m_closestHitFraction;
        return const_cast<btCollisionObject*>(callback.m_collisionObject);
    }

private:
    btCollisionWorld& world_;
    const btRigidBody& chassis_;
};

// The same car by hand: the Vehicle's tuning, sag and roll influence, its motor rule (no push at
// or above top speed) and steering, its wheel transforms updated every step, on the same ground.
void BM_RawVehicle(benchmark::State& state) {
    RawWorld raw;
    raw.world.setForceUpdateAllAabbs(false);  // as the layer: the static ground's bound stays put
    btBoxShape ground_shape(btVector3(500, 0.5f, 500));
    btCollisionObject ground;
    ground.setCollisionShape(&ground_shape);
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    raw.world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    ground.forceActivationState(ISLAND_SLEEPING);
    btBoxShape chassis_shape(btVector3(0.9f, 0.3f, 2.0f));
    btVector3 inertia;
    chassis_shape.calculateLocalInertia(car_mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(car_mass, nullptr, &chassis_shape, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(0, 1, 0));
    info.m_angularDamping = 0.05f;
    btRigidBody chassis(info);
    chassis.setActivationState(DISABLE_DEACTIVATION);
    raw.world.addRigidBody(&chassis);
    RawWheelRays rays(raw.world, chassis);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 20.0f;
    tuning.m_suspensionCompression = 2.7f;
    tuning.m_suspensionDamping = 4.5f;
    tuning.m_frictionSlip = 4.0f;
    tuning.m_maxSuspensionTravelCm = car_suspension * 100.0f;
    tuning.m_maxSuspensionForce = car_mass * 9.81f * 4.0f;
    btRaycastVehicle vehicle(tuning, &chassis, &rays);
    vehicle.setCoordinateSystem(0, 1, 2);
    const float sag = 9.81f / (4.0f * tuning.m_suspensionStiffness);
    for (int i = 0; i < 4; ++i)
        vehicle.addWheel(car_wheels[i], btVector3(0, -1, 0), btVector3(-1, 0, 0), car_suspension + sag, car_wheel_radius, tuning, i < 2)
            .m_rollInfluence = 0.1f;
    raw.world.addAction(&vehicle);
    const float steering = car_max_steer * car_steer * SIMD_RADS_PER_DEG;
    auto drive = [&] {
        const float speed = chassis.getLinearVelocity().dot(chassis.getWorldTransform().getBasis().getColumn(2));
        const float engine = speed < car_max_speed ? car_motor_force / 4.0f : 0.0f;
        for (int i = 0; i < 4; ++i) {
            vehicle.applyEngineForce(engine, i);
            vehicle.setBrake(0.0f, i);
            if (i < 2) vehicle.setSteeringValue(steering, i);
        }
        raw.world.stepSimulation(step, 0, step);
        for (int i = 0; i < 4; ++i) vehicle.updateWheelTransform(i, false);
    };
    for (int i = 0; i < 500; ++i) drive();
    for (auto _ : state) drive();
    int down = 0;
    for (const btVector3& w : car_wheels) {
        const btVector3 at = chassis.getWorldTransform() * w;
        btVehicleRaycaster::btVehicleRaycasterResult hit;
        down += rays.castRay(at, at - btVector3(0, car_suspension + car_wheel_radius + 0.2f, 0), hit) != nullptr;
    }
    car_counters(state, chassis.getWorldTransform().getOrigin(), chassis.getLinearVelocity(), down);
    raw.world.removeAction(&vehicle);
    raw.clear();
}
BENCHMARK(BM_RawVehicle)->Unit(benchmark::kMicrosecond);

// The level of BM_DriveTwoMinutes: a 100 km ground and a car with no speed limit to speak of.
constexpr const char* drive_level = R"({ "entities": [
  { "name": "Ground", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "fields": { "size": [100000, 1, 100000] } } ] },
  { "name": "Car", "position": [0, 1, 0],
    "components": [
      { "type": "Body", "fields": { "mass": 800 } },
      { "type": "BoxCollider", "fields": { "size": [1.8, 0.6, 4] } },
      { "type": "Vehicle", "fields": { "max_speed": 1000, "wheels": [[-0.8, -0.2, 1.4], [0.8, -0.2, 1.4], [-0.8, -0.2, -1.4], [0.8, -0.2, -1.4]],
                                       "wheel_models": [ { "ref": "Car/W0" }, { "ref": "Car/W1" }, { "ref": "Car/W2" }, { "ref": "Car/W3" } ] } } ],
    "children": [ { "name": "W0" }, { "name": "W1" }, { "name": "W2" }, { "name": "W3" } ] } ] })";

// Two minutes of driving at 60 frames a second on a flat level (ground, car with its wheel
// models, follow camera, the four hold buttons), throttle held and the steering switched every
// 5 s: the goal is under 0.24 s of CPU for the whole run (500 times real time).
void BM_DriveTwoMinutes(benchmark::State& state) {
    const std::string scene = std::string(drive_level).substr(0, std::string(drive_level).rfind("] }")) + R"(,
  { "name": "Camera", "components": [ { "type": "FollowCamera", "fields": { "target": { "ref": "Car" } } } ] },
  { "name": "Controls", "children": [
    { "name": "Left", "components": [ { "type": "Rect" }, { "type": "HoldButton", "fields": { "axis": "Horizontal", "value": -1 } } ] },
    { "name": "Right", "components": [ { "type": "Rect" }, { "type": "HoldButton", "fields": { "axis": "Horizontal", "value": 1 } } ] },
    { "name": "Throttle", "components": [ { "type": "Rect" }, { "type": "HoldButton", "fields": { "axis": "Vertical", "value": 1 } } ] },
    { "name": "Brake", "components": [ { "type": "Rect" }, { "type": "HoldButton", "fields": { "axis": "Vertical", "value": -1 } } ] } ] } ] })";
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<SceneGame>(scene);
        if (!s->game) {
            state.SkipWithError("the scene did not read");
            return;
        }
        s->game->input().set_axis("Vertical", 1);
        state.ResumeTiming();
        for (int frame = 0; frame < 120 * 60; ++frame) {
            if (frame % 300 == 0) s->game->input().set_axis("Horizontal", (frame / 300) % 2 ? 0.5f : -0.5f);
            s->game->frame(1.0f / 60.0f);
        }
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DriveTwoMinutes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
