#pragma once
// Closest-hit ray queries for the engine and the kits that drive Bullet themselves (the wheels'
// rays). Game code never includes this.
// - exact: boxes, spheres and capsules are tested in closed form.
// - bullet: Bullet's own answer for every shape, bit for bit. For convex shapes that is its
//   iterative convex cast, which on large boxes stops centimetres before the surface; the
//   vehicles' ride height is tuned on it. Here it runs without its per-object setup and with the
//   point's and the box's support functions inlined.
// Shapes of other kinds (meshes, height fields, compounds) always take Bullet's own test.

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

namespace rb {

enum class PrimitiveRay { not_primitive, miss, hit };

// The ray from `from` to `to` (world) against one shape placed at `xf`: on a hit, `fraction` of
// the way along it, with the unit world `normal` of the surface it enters. A ray that starts
// inside the shape does not hit it (as with Bullet's convex cast).
enum class RayPrecision { exact, bullet };

PrimitiveRay ray_primitive(const btCollisionShape& shape, const btTransform& xf, const btVector3& from,
                           const btVector3& to, btScalar& fraction, btVector3& normal);

// Bullet's ray test of one convex shape (as btCollisionWorld::rayTestSingle makes it, with the
// callback's default flags): false when it finds no hit before `fraction`, its input.
bool ray_convex_bullet(const btConvexShape& shape, const btTransform& xf, const btVector3& from, const btVector3& to,
                       btScalar& fraction, btVector3& normal);

// btCollisionWorld::rayTest with the tests above: the broadphase finds the objects along the
// ray, `result` chooses among them (needsCollision) and takes the hits (addSingleResult).
void ray_test(btCollisionWorld& world, const btVector3& from, const btVector3& to,
              btCollisionWorld::RayResultCallback& result, RayPrecision precision);

}  // namespace rb
