// The exact ray tests of boxes, spheres and capsules against Bullet's own convex cast, on a
// table of placed shapes and rays from all around them: the same hits and misses, the same hit
// points and normals; and the world query through the broadphase choosing the closest object.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <gtest/gtest.h>

#include "engine/physics/ray_test.h"

namespace {

// Bullet's convex casts iterate to tolerances of their own: on curved shapes even its GJK cast
// lands millimetres from the exact answer, so the exact tests are held to the surface itself
// and to Bullet within its own accuracy.
constexpr btScalar bullet_point_tolerance = 1e-2f;   // [m]
constexpr btScalar bullet_normal_tolerance = 2e-2f;  // [rad]
constexpr btScalar surface_tolerance = 2e-5f;        // [m]
constexpr btScalar normal_tolerance = 1e-4f;         // [rad]

// The angle between two directions, exact also when tiny (acos in floats is not below 3e-4).
btScalar angle_between(const btVector3& a, const btVector3& b) { return std::atan2(a.cross(b).length(), a.dot(b)); }

struct Placed {
    std::string name;
    std::shared_ptr<btCollisionShape> shape;
    btTransform xf;
};

std::vector<Placed> shapes() {
    const btTransform turned(btQuaternion(btVector3(1, 2, 0.5f).normalized(), 0.7f), btVector3(3, -1, 2));
    const btTransform level(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0));
    return {
        {"level box", std::make_shared<btBoxShape>(btVector3(50, 0.5f, 30)), level},
        {"turned box", std::make_shared<btBoxShape>(btVector3(1, 0.5f, 2)), turned},
        {"sphere", std::make_shared<btSphereShape>(0.7f), turned},
        {"upright capsule", std::make_shared<btCapsuleShape>(0.4f, 1.2f), level},
        {"turned capsule", std::make_shared<btCapsuleShape>(0.3f, 0.8f), turned},
        {"capsule along x", std::make_shared<btCapsuleShapeX>(0.5f, 1.0f), turned},
    };
}

struct Outcome {
    bool hit = false;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
};

Outcome bullet_ray(const Placed& p, const btVector3& from, const btVector3& to) {
    btCollisionObject object;
    object.setCollisionShape(p.shape.get());
    object.setWorldTransform(p.xf);
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    result.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    btTransform a, b;
    a.setIdentity();
    a.setOrigin(from);
    b.setIdentity();
    b.setOrigin(to);
    btCollisionWorld::rayTestSingle(a, b, &object, p.shape.get(), p.xf, result);
    if (!result.hasHit()) return {};
    return {true, result.m_hitPointWorld, result.m_hitNormalWorld.normalized()};
}

// How far `world` lies outside the placed shape's surface [m] (negative inside), and its outward
// normal there, worked out apart from the ray tests.
btScalar surface_distance(const Placed& p, const btVector3& world, btVector3& normal) {
    const btVector3 q = p.xf.inverse() * world;
    btVector3 local(0, 0, 0);
    btScalar distance = 0;
    if (const auto* box = dynamic_cast<const btBoxShape*>(p.shape.get())) {
        const btVector3 h = box->getHalfExtentsWithMargin();
        int axis = 0;
        for (int i = 1; i < 3; ++i)
            if (std::abs(q[i]) - h[i] > std::abs(q[axis]) - h[axis]) axis = i;
        distance = std::abs(q[axis]) - h[axis];
        local[axis] = q[axis] > 0 ? 1.0f : -1.0f;
    } else if (const auto* capsule = dynamic_cast<const btCapsuleShape*>(p.shape.get())) {
        const int up = capsule->getUpAxis();
        btVector3 axis_point(0, 0, 0);
        axis_point[up] = std::clamp(q[up], -capsule->getHalfHeight(), capsule->getHalfHeight());
        distance = (q - axis_point).length() - capsule->getRadius();
        local = (q - axis_point).normalized();
    } else {
        const auto* sphere = static_cast<const btSphereShape*>(p.shape.get());
        distance = q.length() - sphere->getRadius();
        local = q.normalized();
    }
    normal = p.xf.getBasis() * local;
    return distance;
}

Outcome exact_ray(const Placed& p, const btVector3& from, const btVector3& to) {
    btScalar fraction = 0;
    btVector3 normal;
    const rb::PrimitiveRay r = rb::ray_primitive(*p.shape, p.xf, from, to, fraction, normal);
    EXPECT_NE(r, rb::PrimitiveRay::not_primitive) << p.name;
    if (r != rb::PrimitiveRay::hit) return {};
    return {true, from.lerp(to, fraction), normal};
}

// Near a box's edge, where Bullet's GJK cast rounds the box by its collision margin.
bool on_edge(const Placed& p, const btVector3& world) {
    const auto* box = dynamic_cast<const btBoxShape*>(p.shape.get());
    if (!box) return false;
    const btVector3 q = p.xf.inverse() * world;
    const btVector3 h = box->getHalfExtentsWithMargin();
    int near_faces = 0;
    for (int i = 0; i < 3; ++i) near_faces += std::abs(std::abs(q[i]) - h[i]) < box->getMargin() ? 1 : 0;
    return near_faces > 1;
}

// A ray that grazes an edge or a rim: moved by a millimetre (a box: by the margin that Bullet's
// GJK cast rounds it by), it hits or misses otherwise.
bool grazing(const Placed& p, const btVector3& from, const btVector3& to) {
    const bool hit = exact_ray(p, from, to).hit;
    const auto* box = dynamic_cast<const btBoxShape*>(p.shape.get());
    const btScalar step = box ? box->getMargin() : 1e-3f;
    for (const btVector3& shift : {btVector3(step, 0, 0), btVector3(0, step, 0), btVector3(0, 0, step)})
        for (const btScalar sign : {-1.0f, 1.0f})
            if (exact_ray(p, from + shift * sign, to + shift * sign).hit != hit) return true;
    return false;
}

// Rays from a ring of points around each shape, aimed at points scattered about its centre
// (some through it, some past it, some stopping short of it).
TEST(ExactRays, AgreeWithBulletsConvexCastOnBoxesSpheresAndCapsules) {
    int hits = 0, misses = 0;
    for (const Placed& p : shapes()) {
        const btVector3 centre = p.xf.getOrigin();
        const btScalar reach = p.name == "level box" ? 70.0f : 4.0f;
        for (int i = 0; i < 24; ++i) {
            for (int j = 0; j < 9; ++j) {
                const btScalar yaw = 0.26f * static_cast<btScalar>(i) + 0.1f;
                const btScalar pitch = -1.3f + 0.32f * static_cast<btScalar>(j);
                const btVector3 out(std::cos(pitch) * std::cos(yaw), std::sin(pitch), std::cos(pitch) * std::sin(yaw));
                const btVector3 from = centre + out * reach;
                const btVector3 aim = centre + btVector3(std::sin(1.7f * static_cast<btScalar>(i + j)),
                                                          std::cos(0.9f * static_cast<btScalar>(i * j)),
                                                          std::sin(0.4f * static_cast<btScalar>(i - 2 * j))) *
                                                   (reach * 0.2f);
                // Most rays run past the shape; some stop before reaching it.
                const btScalar length = (j % 4 == 3) ? 0.3f : 2.0f;
                const btVector3 to = from + (aim - from) * length;
                const Outcome want = bullet_ray(p, from, to);
                const Outcome got = exact_ray(p, from, to);
                SCOPED_TRACE(p.name + " ray " + std::to_string(i) + "," + std::to_string(j));
                if (got.hit != want.hit) {
                    EXPECT_TRUE(grazing(p, from, to)) << "exact " << got.hit << ", Bullet " << want.hit;
                    continue;
                }
                if (!want.hit) {
                    ++misses;
                    continue;
                }
                ++hits;
                btVector3 surface_normal;
                EXPECT_NEAR(surface_distance(p, got.point, surface_normal), 0.0f, surface_tolerance);
                EXPECT_LT(angle_between(got.normal, surface_normal), normal_tolerance);
                EXPECT_NEAR(got.normal.length(), 1.0f, 1e-5f);
                // Nothing of the shape lies on the ray before the hit.
                btVector3 unused;
                for (int k = 0; k < 64; ++k)
                    EXPECT_GT(surface_distance(p, from.lerp(got.point, static_cast<btScalar>(k) / 64.0f), unused), -surface_tolerance);
                if (!on_edge(p, got.point)) {
                    EXPECT_LT((got.point - want.point).length(), bullet_point_tolerance);
                    EXPECT_LT(angle_between(got.normal, want.normal), bullet_normal_tolerance);
                }
            }
        }
    }
    // The table must exercise both outcomes broadly.
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
}

TEST(ExactRays, MissFromInsideAndReportOtherShapesAsNotPrimitive) {
    for (const Placed& p : shapes()) {
        SCOPED_TRACE(p.name);
        btScalar fraction = 0;
        btVector3 normal;
        const btVector3 inside = p.xf.getOrigin();
        EXPECT_EQ(rb::ray_primitive(*p.shape, p.xf, inside, inside + btVector3(0, -100, 0), fraction, normal),
                  rb::PrimitiveRay::miss);
        EXPECT_FALSE(bullet_ray(p, inside, inside + btVector3(0, -100, 0)).hit);
    }
    btCylinderShape cylinder(btVector3(1, 1, 1));
    btScalar fraction = 0;
    btVector3 normal;
    EXPECT_EQ(rb::ray_primitive(cylinder, btTransform::getIdentity(), btVector3(0, 5, 0), btVector3(0, -5, 0), fraction, normal),
              rb::PrimitiveRay::not_primitive);
}

// A wheel's ray straight down from just above a ground box as large as a level's, or a tilted
// ramp: it lands on the top face itself (Bullet's convex cast stops up to centimetres short here).
TEST(ExactRays, WheelRaysLandOnTheTopOfLargeGroundBoxes) {
    const std::vector<Placed> grounds = {
        {"ground box", std::make_shared<btBoxShape>(btVector3(2000, 5, 1500)),
         btTransform(btQuaternion::getIdentity(), btVector3(0, -5, 0))},
        {"tilted ramp", std::make_shared<btBoxShape>(btVector3(25, 0.3f, 15)),
         btTransform(btQuaternion(btVector3(1, 0, 0), 0.2f), btVector3(40, 0.5f, 60))},
    };
    int hits = 0, misses = 0;
    for (const Placed& p : grounds) {
        const btVector3 up = p.xf.getBasis().getColumn(1);
        const btScalar half_height = static_cast<const btBoxShape&>(*p.shape).getHalfExtentsWithMargin().y();
        for (int i = 0; i < 40; ++i) {
            for (int j = 0; j < 6; ++j) {
                const btScalar fi = static_cast<btScalar>(i), fj = static_cast<btScalar>(j);
                // From 0.05 to 0.65 m above the top face, 0.5 m long: some reach it, some stop short.
                const btScalar above = 0.65f - 0.12f * fj;
                const btVector3 on_top = p.xf(btVector3(std::sin(fi * 1.3f) * 20.0f, half_height, std::cos(fi * 0.7f) * 12.0f));
                const btVector3 from = on_top + up * above;
                const btVector3 to = from + btVector3(0.01f * fj, -0.5f, 0);
                SCOPED_TRACE(p.name + " ray " + std::to_string(i) + "," + std::to_string(j));
                const Outcome got = exact_ray(p, from, to);
                // How far down the ray the top face lies.
                const btScalar reaches = above / up.dot((from - to).normalized()) / (to - from).length();
                ASSERT_EQ(got.hit, reaches <= 1.0f) << "the face lies at " << reaches << " of the ray";
                if (!got.hit) {
                    ++misses;
                    continue;
                }
                ++hits;
                btVector3 surface_normal;
                EXPECT_NEAR(surface_distance(p, got.point, surface_normal), 0.0f, surface_tolerance);
                EXPECT_LT(angle_between(got.normal, up), normal_tolerance);
            }
        }
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 50);
}

// The world query: the closest hit over objects of every kind, the callback's filter obeyed.
TEST(ExactRays, WorldQueryFindsTheClosestAcceptedObjectLikeBullet) {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    std::vector<Placed> placed = shapes();
    // A cylinder and a compound stay with Bullet's own tests.
    auto compound = std::make_shared<btCompoundShape>();
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 1, 0)), placed[2].shape.get());
    placed.push_back({"cylinder", std::make_shared<btCylinderShape>(btVector3(0.5f, 1, 0.5f)),
                      btTransform(btQuaternion::getIdentity(), btVector3(-3, 1, -2))});
    placed.push_back({"compound", compound, btTransform(btQuaternion::getIdentity(), btVector3(6, 0.5f, -4))});
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(placed[i].shape.get());
        o->setWorldTransform(placed[i].xf);
        o->setUserIndex(static_cast<int>(i));
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    world.updateAabbs();
    struct SkipSome : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex() != skipped;
        }
        int skipped = -1;
    };
    int hits = 0;
    for (int skipped : {-1, 1, 3}) {
        for (int i = 0; i < 60; ++i) {
            const btScalar x = -8.0f + 0.27f * static_cast<btScalar>(i);
            const btScalar z = 5.0f - 0.19f * static_cast<btScalar>(i);
            const btVector3 from(x, 6, z), to(x * 0.5f + 2.0f, -3, -z * 0.7f);
            SkipSome want(from, to), got(from, to);
            want.skipped = got.skipped = skipped;
            want.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            got.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            world.rayTest(from, to, want);
            rb::ray_test(world, from, to, got);
            SCOPED_TRACE("ray " + std::to_string(i) + " skipping " + std::to_string(skipped));
            ASSERT_EQ(got.hasHit(), want.hasHit());
            if (!want.hasHit()) continue;
            ++hits;
            EXPECT_EQ(got.m_collisionObject, want.m_collisionObject);
            if (on_edge(placed[static_cast<std::size_t>(got.m_collisionObject->getUserIndex())], got.m_hitPointWorld)) continue;
            EXPECT_LT((got.m_hitPointWorld - want.m_hitPointWorld).length(), bullet_point_tolerance);
            EXPECT_LT(angle_between(got.m_hitNormalWorld.normalized(), want.m_hitNormalWorld.normalized()), bullet_normal_tolerance);
        }
    }
    EXPECT_GT(hits, 100);
    for (auto& o : objects) world.removeCollisionObject(o.get());
}

}  // namespace
