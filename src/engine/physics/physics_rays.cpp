// Rays and swept spheres through the physics world, and the solid colliders' triangles.

#include <cmath>

#include "engine/physics/physics_world_impl.h"
#include "engine/physics/ray_test.h"

namespace rb {

using namespace physics;

namespace {

// Whether a query meets the object: solid, and not a collider of `ignore` or its descendants.
bool meets(const btCollisionObject* o, const Entity* ignore, const PhysicsWorld::Impl& impl) {
    // Triggers carry this flag from Membership, both as static objects and as riders on a body.
    if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    if (!ignore) return true;
    const Entity* owner = nullptr;
    // A user index of 0 or more is a collider slot, set on static objects and riders. A body's
    // rigid body has -1 there and its slot + 1 in the second index, so body slot 0 is stored as 1
    // and 0 means no body.
    if (o->getUserIndex() >= 0) {
        if (const Collider* c = impl.colliders[static_cast<std::size_t>(o->getUserIndex())].collider.get()) owner = &c->entity();
    } else if (o->getUserIndex2() > 0) {
        // The solid parts of a body share one rigid body, so they are judged together by the
        // body's entity. Ignoring only a child entity that holds one of those parts does not leave
        // that part out.
        if (const Body* b = impl.bodies[static_cast<std::size_t>(o->getUserIndex2() - 1)].body.get()) owner = &b->entity();
    }
    return !owner || !is_descendant(owner, ignore);
}

struct ClosestSolid : btCollisionWorld::ClosestRayResultCallback {
    ClosestSolid(const btVector3& from, const btVector3& to, const Entity* ignore_, const PhysicsWorld::Impl& impl_)
        : ClosestRayResultCallback(from, to), ignore(ignore_), impl(impl_) {}
    // Replaces Bullet's own test of collision groups and masks, so meets() alone decides.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return meets(static_cast<const btCollisionObject*>(proxy->m_clientObject), ignore, impl);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world) override {
        // Bullet's shape info is only good during this call, so the index is copied out. Each
        // accepted hit is at least as near as the last, and resetting to -1 keeps a farther
        // compound's part from being paired with a nearer plain object.
        part = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(result, normal_in_world);
    }
    const Entity* ignore;
    const PhysicsWorld::Impl& impl;
    int part = -1;
};

struct ClosestSolidSweep : btCollisionWorld::ClosestConvexResultCallback {
    ClosestSolidSweep(const btVector3& from, const btVector3& to, const Entity* ignore_, const PhysicsWorld::Impl& impl_)
        : ClosestConvexResultCallback(from, to), ignore(ignore_), impl(impl_) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return meets(static_cast<const btCollisionObject*>(proxy->m_clientObject), ignore, impl);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normal_in_world) override {
        // Kept in step with the nearest hit just as in ClosestSolid.
        part = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(result, normal_in_world);
    }
    const Entity* ignore;
    const PhysicsWorld::Impl& impl;
    int part = -1;
};

// The collider a query met: a compound's part by its child index, otherwise the object's own.
Collider* collider_met(const PhysicsWorld::Impl& impl, const btCollisionObject* o, int part) {
    int slot = o->getUserIndex();
    // Only a body's rigid body gets here with a negative index; `part` then selects among its
    // solid colliders.
    if (slot < 0) slot = impl.collider_slot(o, part);
    if (slot < 0) return nullptr;
    return impl.colliders[static_cast<std::size_t>(slot)].collider.get();
}

}  // namespace

std::optional<RayHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
                                            const Entity* ignore) const {
    const float length = glm::length(direction);
    // Written as !(x > 0) so that NaN is turned away along with zero and negative values.
    if (!(length > 0.0f) || !(max_distance > 0.0f) || !std::isfinite(length) || !std::isfinite(max_distance)) return std::nullopt;
    if (impl_->refuse("a raycast")) return std::nullopt;
    // Bodies and colliders still waiting to join enter the world first, so the ray can meet them.
    impl_->membership.flush();
    // The direction need not be unit length: (0, 0, 2) with max_distance 10 ends 10 m along z. A
    // hit at fraction 0.25 is then reported as 2.5 m.
    const glm::vec3 to = origin + direction / length * max_distance;
    ClosestSolid callback(bt(origin), bt(to), ignore, *impl_);
    ray_test(impl_->world, bt(origin), bt(to), callback);
    if (!callback.hasHit()) return std::nullopt;
    Collider* collider = collider_met(*impl_, callback.m_collisionObject, callback.part);
    if (!collider) return std::nullopt;
    return RayHit{collider, gl(callback.m_hitPointWorld), glm::normalize(gl(callback.m_hitNormalWorld)),
                  callback.m_closestHitFraction * max_distance};
}

std::optional<RayHit> PhysicsWorld::sphere_cast(const glm::vec3& origin, const glm::vec3& direction, float radius, float max_distance,
                                                const Entity* ignore) const {
    const float length = glm::length(direction);
    if (!(length > 0.0f) || !(max_distance > 0.0f) || !(radius > 0.0f) || !std::isfinite(length) || !std::isfinite(max_distance) ||
        !std::isfinite(radius))
        return std::nullopt;
    if (impl_->refuse("a sphere cast")) return std::nullopt;
    impl_->membership.flush();
    const glm::vec3 to = origin + direction / length * max_distance;
    const btSphereShape sphere(radius);
    // Both ends have the same rotation, so the sweep is a pure translation of the sphere's center.
    const btTransform from_xf(btQuaternion::getIdentity(), bt(origin));
    const btTransform to_xf(btQuaternion::getIdentity(), bt(to));
    ClosestSolidSweep callback(bt(origin), bt(to), ignore, *impl_);
    impl_->world.convexSweepTest(&sphere, from_xf, to_xf, callback);
    if (!callback.hasHit()) return std::nullopt;
    Collider* collider = collider_met(*impl_, callback.m_hitCollisionObject, callback.part);
    if (!collider) return std::nullopt;
    // The distance is how far the sphere's center travelled, not the distance to the hit point: a
    // sphere of radius 0.5 sent straight at a wall 10 m away stops at about 9.5 m.
    return RayHit{collider, gl(callback.m_hitPointWorld), glm::normalize(gl(callback.m_hitNormalWorld)),
                  callback.m_closestHitFraction * max_distance};
}

// Walks the entity tree rather than the physics world, so nothing is flushed and colliders still
// waiting to join are included. Colliders under nested bodies count too.
void PhysicsWorld::solid_triangles(const Entity& root, std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
    if (!root.active_in_scene()) return;
    for (const auto& c : root.components())
        if (const auto* collider = dynamic_cast<const Collider*>(c.get()); collider && collider->enabled() && !collider->trigger)
            collider->world_triangles(vertices, indices);
    // Each child tests its own active state on entry, so a switched-off branch is skipped whole.
    for (const auto& child : root.children()) solid_triangles(*child, vertices, indices);
}

}  // namespace rb
