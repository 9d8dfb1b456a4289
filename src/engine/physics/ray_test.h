#pragma once
// Closest-hit ray queries inside the physics layer (the world's rays and the wheels'); the
// benchmarks use them for their raw-Bullet baselines. Kits and game code never include this. Boxes, spheres and capsules are tested in closed form:
// Bullet's iterative convex cast stops centimetres before the surface of a large box, and a
// wheel resting on that error would ride off its set height. Shapes of other kinds (meshes,
// height fields, compounds) take Bullet's own test.

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

namespace rb {

enum class PrimitiveRay { not_primitive, miss, hit };

// The ray from `from` to `to` (world) against one shape placed at `xf`: on a hit, `fraction` of
// the way along it, with the unit world `normal` of the surface it enters. A ray that starts
// inside the shape does not hit it (as with Bullet's convex cast).
PrimitiveRay ray_primitive(const btCollisionShape& shape, const btTransform& xf, const btVector3& from,
                           const btVector3& to, btScalar& fraction, btVector3& normal);

// btCollisionWorld::rayTest with the tests above: the broadphase finds the objects along the
// ray, `result` chooses among them (needsCollision) and takes the hits (addSingleResult).
void ray_test(btCollisionWorld& world, const btVector3& from, const btVector3& to,
              btCollisionWorld::RayResultCallback& result);

}  // namespace rb
