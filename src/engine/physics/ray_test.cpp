#include "engine/physics/ray_test.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

namespace rb {

namespace {

// The entering fraction of the ray o + t d (t in [0, 1]) into the box of half extents h at the
// origin, and the outward axis of the face it enters through.
bool ray_box(const btVector3& o, const btVector3& d, const btVector3& h, btScalar& fraction, btVector3& normal) {
    btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == btScalar(0)) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        btScalar t0 = (-h[i] - o[i]) * inv;
        btScalar t1 = (h[i] - o[i]) * inv;
        // Entering through the face that faces the ray's origin.
        const btScalar s = d[i] > 0 ? btScalar(-1) : btScalar(1);
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = s;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    // An origin inside (no face entered at or after it) or a box beyond the ray's end.
    if (axis < 0 || enter < 0 || enter > 1) return false;
    fraction = enter;
    normal.setZero();
    normal[axis] = side;
    return true;
}

// The entering fraction of o + t d into the sphere of radius r at c (origin outside it).
bool ray_sphere(const btVector3& o, const btVector3& d, const btVector3& c, btScalar r, btScalar& fraction) {
    const btVector3 m = o - c;
    const btScalar a = d.length2();
    const btScalar b = m.dot(d);
    const btScalar k = m.length2() - r * r;
    if (k < 0 || a == btScalar(0)) return false;
    const btScalar disc = b * b - a * k;
    if (disc < 0 || b > 0) return false;  // a miss, or a sphere behind the origin
    const btScalar t = (-b - std::sqrt(disc)) / a;
    if (t < 0 || t > 1) return false;
    fraction = t;
    return true;
}

// The capsule of radius r around the segment [-half, half] on axis `up`: its round side, then
// its two end spheres; the first entry of the three is the capsule's (caps lie inside the spheres).
bool ray_capsule(const btVector3& o, const btVector3& d, int up, btScalar half, btScalar r, btScalar& fraction,
                 btVector3& normal) {
    const int u = (up + 1) % 3, v = (up + 2) % 3;
    // An origin inside: within r of the segment.
    const btScalar along = std::clamp(o[up], -half, half);
    btVector3 nearest(0, 0, 0);
    nearest[up] = along;
    if ((o - nearest).length2() < r * r) return false;
    bool hit = false;
    btScalar best = BT_LARGE_FLOAT;
    btVector3 centre(0, 0, 0);
    const btScalar a = d[u] * d[u] + d[v] * d[v];
    if (a > btScalar(0)) {
        const btScalar b = o[u] * d[u] + o[v] * d[v];
        const btScalar k = o[u] * o[u] + o[v] * o[v] - r * r;
        const btScalar disc = b * b - a * k;
        if (disc >= 0 && k >= 0) {
            const btScalar t = (-b - std::sqrt(disc)) / a;
            const btScalar y = o[up] + t * d[up];
            if (t >= 0 && t <= 1 && y >= -half && y <= half) {
                best = t;
                hit = true;
                centre[up] = y;
            }
        }
    }
    for (const btScalar end : {-half, half}) {
        btVector3 c(0, 0, 0);
        c[up] = end;
        if (btScalar t; ray_sphere(o, d, c, r, t) && t < best) {
            best = t;
            hit = true;
            centre = c;
        }
    }
    if (!hit) return false;
    fraction = best;
    normal = (o + d * best - centre).normalized();
    return true;
}

// The broadphase's walk along the ray (as Bullet's own rayTest makes it), each object tested here.
struct Walk : btBroadphaseRayCallback {
    Walk(const btVector3& from_, const btVector3& to_, btCollisionWorld::RayResultCallback& result_)
        : from(from_), to(to_), result(result_) {
        const btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0 ? 1u : 0u;
        }
        m_lambda_max = dir.dot(to - from);
        from_xf.setIdentity();
        from_xf.setOrigin(from);
        to_xf.setIdentity();
        to_xf.setOrigin(to);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == btScalar(0)) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape& shape = *object->getCollisionShape();
        btScalar fraction = 0;
        btVector3 normal;
        switch (ray_primitive(shape, object->getWorldTransform(), from, to, fraction, normal)) {
            case PrimitiveRay::hit:
                if (fraction < result.m_closestHitFraction) {
                    btCollisionWorld::LocalRayResult hit(object, nullptr, normal, fraction);
                    result.addSingleResult(hit, true);
                }
                break;
            case PrimitiveRay::miss: break;
            case PrimitiveRay::not_primitive:
                btCollisionWorld::rayTestSingle(from_xf, to_xf, object, &shape, object->getWorldTransform(), result);
                break;
        }
        return true;
    }

    btVector3 from, to;
    btTransform from_xf, to_xf;
    btCollisionWorld::RayResultCallback& result;
};

}  // namespace

PrimitiveRay ray_primitive(const btCollisionShape& shape, const btTransform& xf, const btVector3& from,
                           const btVector3& to, btScalar& fraction, btVector3& normal) {
    const int type = shape.getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE)
        return PrimitiveRay::not_primitive;
    // In the shape's own frame; the shapes are symmetric about their origin.
    const btTransform inv = xf.inverse();
    const btVector3 o = inv * from;
    const btVector3 d = inv.getBasis() * (to - from);
    btVector3 local;
    bool hit = false;
    if (type == BOX_SHAPE_PROXYTYPE) {
        hit = ray_box(o, d, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), fraction, local);
    } else if (type == SPHERE_SHAPE_PROXYTYPE) {
        const btScalar r = static_cast<const btSphereShape&>(shape).getRadius();
        hit = ray_sphere(o, d, btVector3(0, 0, 0), r, fraction);
        if (hit) local = (o + d * fraction).normalized();
    } else {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        hit = ray_capsule(o, d, capsule.getUpAxis(), capsule.getHalfHeight(), capsule.getRadius(), fraction, local);
    }
    if (!hit) return PrimitiveRay::miss;
    normal = xf.getBasis() * local;
    return PrimitiveRay::hit;
}

void ray_test(btCollisionWorld& world, const btVector3& from, const btVector3& to,
              btCollisionWorld::RayResultCallback& result) {
    Walk walk(from, to, result);
    world.getBroadphase()->rayTest(from, to, walk);
}

}  // namespace rb
