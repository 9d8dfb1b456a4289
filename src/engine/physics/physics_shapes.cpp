// Bullet shapes from the colliders' fields, and a body's shape from its solid colliders.

#include <algorithm>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world_impl.h"
#include "engine/physics/sphere_collider.h"

namespace rb {

using namespace physics;

Pose PhysicsWorld::Shapes::collider_pose(const Collider& c) {
    // Mesh colliders carry center and scale in their vertices; the other shapes are placed at
    // their center and scaled in their sizes.
    const Transform& t = c.transform();
    if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        // Bullet centres a height field on its bounds; the tile's corner is its entity's position.
        if (glm::vec3 extent; mesh->field_extent(extent))
            return {t.position() + c.center + extent * 0.5f, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)};
        // A convex hull is placed like the primitive shapes.
        if (!mesh->convex) return {t.position(), t.rotation()};
    }
    return {t.transform_point(c.center), t.rotation()};
}

glm::vec3 PhysicsWorld::Shapes::scale_of(const glm::mat4& m) {
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

void PhysicsWorld::Shapes::make_shape(ColliderRec& r, const Collider& c, const glm::vec3& s) {
    r.mesh.reset();
    r.heights.clear();
    r.is_field = false;
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        r.shape = std::make_unique<btBoxShape>(bt(glm::abs(box->size) * s * 0.5f));
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        r.shape = std::make_unique<btSphereShape>(sphere->radius * std::max({s.x, s.y, s.z}));
    } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        const float radius = capsule->radius * std::max(s.x, s.z);
        r.shape = std::make_unique<btCapsuleShape>(radius, std::max(0.0f, capsule->height * s.y - 2 * radius));
    } else if (const auto* field = dynamic_cast<const MeshCollider*>(&c); field && make_field(r, *field)) {
    } else if (const auto* hull = dynamic_cast<const MeshCollider*>(&c); hull && hull->convex) {
        // The hull of the mesh's points: against other shapes one convex test, not one per
        // triangle of a tree.
        std::vector<glm::vec3> v;
        std::vector<int> idx;
        auto shape = std::make_unique<btConvexHullShape>();
        if (hull->local_mesh(v, idx))
            for (const glm::vec3& p : v) shape->addPoint(bt(p * s), false);
        if (shape->getNumPoints() == 0) shape->addPoint(btVector3(0, 0, 0), false);
        shape->recalcLocalAabb();
        r.shape = std::move(shape);
    } else if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        std::vector<glm::vec3> v;
        std::vector<int> idx;
        r.mesh = std::make_unique<btTriangleMesh>();
        if (mesh->local_mesh(v, idx))
            for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
                auto at = [&](std::size_t k) {
                    const int n = idx[i + k];
                    return n >= 0 && static_cast<std::size_t>(n) < v.size() ? bt((v[static_cast<std::size_t>(n)] + mesh->center) * s)
                                                                           : btVector3(0, 0, 0);
                };
                r.mesh->addTriangle(at(0), at(1), at(2));
            }
        if (r.mesh->getNumTriangles() == 0) r.mesh->addTriangle(btVector3(0, 0, 0), btVector3(0, 0, 0), btVector3(0, 0, 0));
        r.shape = std::make_unique<btBvhTriangleMeshShape>(r.mesh.get(), true);
    }
}

// A terrain's heights as Bullet's height field (not a triangle soup: it needs no tree of
// triangles and finds the cells under a wheel or along a ray directly).
bool PhysicsWorld::Shapes::make_field(ColliderRec& r, const MeshCollider& c) {
    int columns = 0, rows = 0;
    glm::vec3 extent;
    if (!c.height_field(r.heights, columns, rows, extent)) return false;
    auto shape = std::make_unique<btHeightfieldTerrainShape>(columns, rows, r.heights.data(), 0.0f, std::max(extent.y, 0.0f), 1,
                                                             false);
    shape->setLocalScaling(btVector3(extent.x / static_cast<float>(columns - 1), 1.0f, extent.z / static_cast<float>(rows - 1)));
    shape->buildAccelerator();
    r.shape = std::move(shape);
    r.is_field = true;
    return true;
}

void PhysicsWorld::Shapes::rebuild_shape(BodyRec& b) {
    b.shape_dirty = false;
    btRigidBody& rigid = *b.rigid;
    auto& colliders = w_.colliders;
    std::sort(b.solids.begin(), b.solids.end(), [&](int x, int y) {
        return colliders[static_cast<std::size_t>(x)].serial < colliders[static_cast<std::size_t>(y)].serial;
    });
    // A mesh stays the body's shape only while it is its one solid collider at its origin.
    if (b.solids.size() > 1 || (b.solids.size() == 1 && !(colliders[static_cast<std::size_t>(b.solids[0])].pose == Pose{})))
        for (std::size_t i = 0; i < b.solids.size();) {
            const int s = b.solids[i];
            if (!colliders[static_cast<std::size_t>(s)].is_mesh) {
                ++i;
                continue;
            }
            b.solids.erase(b.solids.begin() + static_cast<std::ptrdiff_t>(i));
            w_.membership.make_rider(s, b);
        }
    btCollisionShape* shape = b.empty.get();
    std::unique_ptr<btCompoundShape> compound;
    if (b.solids.size() == 1 && colliders[static_cast<std::size_t>(b.solids[0])].pose == Pose{}) {
        shape = colliders[static_cast<std::size_t>(b.solids[0])].shape.get();
    } else if (!b.solids.empty()) {
        compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        for (int s : b.solids) {
            ColliderRec& r = colliders[static_cast<std::size_t>(s)];
            compound->addChildShape(bt(r.pose), r.shape.get());
        }
        shape = compound.get();
    }
    w_.world.removeRigidBody(&rigid);
    rigid.setCollisionShape(shape);
    b.compound = std::move(compound);
    if (const Body* body = b.body.get()) {
        w_.sync.apply_properties(b, *body, true);
    } else {
        const int group = b.kinematic ? group_kinematic : group_dynamic;
        w_.world.addRigidBody(&rigid, group, mask_of(group));
    }
}

}  // namespace rb
