#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "engine/entity.h"
#include "engine/log.h"
#include "engine/physics/body.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/bullet_access.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/ray_test.h"
#include "engine/physics/sphere_collider.h"

namespace rb {

namespace {

// Broadphase groups. Static things never pair with each other, kinematic bodies pair with
// static things only through triggers, and a pair of two solids needs a dynamic body.
enum Group : int {
    group_static = 1,
    group_dynamic = 2,
    group_kinematic = 4,
    group_static_trigger = 8,
    group_body_trigger = 16,
    group_all = 31,
};

int mask_of(int group) {
    switch (group) {
        case group_static: return group_dynamic | group_body_trigger;
        case group_kinematic: return group_dynamic | group_static_trigger | group_body_trigger;
        case group_static_trigger: return group_dynamic | group_kinematic | group_body_trigger;
        default: return group_all;
    }
}

// A manifold point this close (or closer) counts as touching [m].
constexpr btScalar touching_distance = 0.005f;

btVector3 bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
glm::quat gl(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Bullet's damping keeps (1 - d)^dt of the velocity each step; a drag of k [1/s] keeps 1 / (1 + k dt).
btScalar bullet_damping(float drag) {
    if (!(drag > 0.0f)) return 0.0f;
    const double dt = 0.02;
    const double kept_per_second = std::pow(1.0 / (1.0 + static_cast<double>(drag) * dt), 1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - kept_per_second, 0.0, 1.0));
}

constexpr std::int32_t freeze_position = Body::freeze_position_x | Body::freeze_position_y | Body::freeze_position_z;
constexpr std::int32_t freeze_rotation = Body::freeze_rotation_x | Body::freeze_rotation_y | Body::freeze_rotation_z;

// The velocity factors of one half of a constraint mask, whose x bit is `x_bit`: 0 on a frozen axis.
btVector3 factor(std::int32_t mask, std::int32_t x_bit) {
    return {mask & x_bit ? 0.0f : 1.0f, mask & (x_bit << 1) ? 0.0f : 1.0f, mask & (x_bit << 2) ? 0.0f : 1.0f};
}

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    friend bool operator==(const Pose&, const Pose&) = default;
};

btTransform bt(const Pose& p) { return btTransform(bt(p.rotation), bt(p.position)); }

Pose relative(const Pose& parent, const Pose& child) {
    const glm::quat inv = glm::inverse(parent.rotation);
    return {inv * (child.position - parent.position), glm::normalize(inv * child.rotation)};
}

bool is_descendant(const Entity* e, const Entity* ancestor) {
    for (; e; e = e->parent())
        if (e == ancestor) return true;
    return false;
}

// The largest transform version from `e` up to `stop` (excluded; null: the top): the pose of `e`
// relative to `stop` has not changed while this has not.
std::uint64_t chain_version(const Entity* e, const Entity* stop) {
    std::uint64_t v = 0;
    for (; e && e != stop; e = e->parent()) v = std::max(v, e->transform().version());
    return v;
}

template <class Visit>
void visit_tree(Entity& entity, const Visit& visit) {
    visit(entity);
    for (std::size_t i = 0; i < entity.child_count(); ++i) visit_tree(*entity.child(i), visit);
}

}  // namespace

struct PhysicsWorld::Impl {
    // A component leaves the world before it is freed (its on_destroy), so while a record is live
    // its plain pointer is good; the Ref serves the paths that hooks may have changed.
    struct ColliderRec {
        Ref<Collider> collider;
        Collider* raw = nullptr;
        std::uint64_t serial = 0;
        int body = -1;  // the owning body's slot; -1 static
        bool live = false;
        bool trigger = false;
        bool is_mesh = false;
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btTriangleMesh> mesh;
        std::vector<float> heights;  // a height field's grid, which its shape reads in place
        bool is_field = false;       // a height field: placed at its entity's position, unturned
        std::unique_ptr<btCollisionObject> object;  // its own object; null for a solid part of a body's shape
        Pose pose;             // world pose (static) or pose relative to the body
        glm::mat4 seen{0.0f};  // the entity's world matrix the pose was made from
        std::uint64_t version = 0;  // of the transforms the pose was made from (chain_version)
    };
    struct BodyRec {
        Ref<Body> body;
        Body* raw = nullptr;
        std::uint64_t serial = 0;
        bool live = false;
        bool kinematic = false;
        std::unique_ptr<btRigidBody> rigid;
        std::unique_ptr<btDefaultMotionState> motion;  // kinematic bodies: the pose Bullet reads
        std::unique_ptr<btCompoundShape> compound;      // null when one shape is the body's shape
        std::unique_ptr<btCompoundShape> empty;         // the shape of a body without solid colliders
        std::vector<int> solids;  // collider slots, in compound order
        std::vector<int> riders;  // collider slots with their own objects following the body
        bool shape_dirty = false;
        Pose synced;  // the entity's pose as the last sync left it
        std::uint64_t version = 0;  // of the entity's transforms then (chain_version)
        glm::vec3 synced_velocity{0.0f}, synced_angular{0.0f};
        std::int32_t constraints = 0;
        bool use_gravity = true;
        float mass = 1.0f, drag = 0.0f, angular_drag = 0.0f;
        glm::vec3 held_position{0.0f};
        glm::quat held_rotation{1.0f, 0.0f, 0.0f, 0.0f};
        std::vector<std::pair<btActionInterface*, BodyAction*>> actions;
    };
    struct Pair {
        std::uint64_t a, b;  // serials, a < b
        int slot_a, slot_b;
        bool trigger;
        bool told_a = true, told_b = true;  // each side heard of the pair (its enter ran, or an earlier step's)
        bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
    };
    enum class Kind { collision_enter, trigger_enter, trigger_stay, trigger_exit };
    struct Report {
        Kind kind;
        Ref<Collider> self, other;
        Ref<Entity> body_entity;  // the self side's body entity when it differs from the collider's
    };

    // Keeps pairs the groups exclude, and the parts of one body, from meeting.
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
            const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
            return o0->getUserIndex2() == 0 || o0->getUserIndex2() != o1->getUserIndex2();
        }
    };

    explicit Impl(Log& log_) : log(log_), dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration) {
        world.setGravity(btVector3(0, PhysicsWorld::gravity, 0));
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Static colliders move only when their entities do, and sync_in updates those: Bullet
        // need not refresh every static bound on every step.
        world.setForceUpdateAllAabbs(false);
    }
    ~Impl() {
        for (ColliderRec& c : colliders)
            if (c.object) world.removeCollisionObject(c.object.get());
        for (BodyRec& b : bodies)
            if (b.rigid) world.removeRigidBody(b.rigid.get());
    }

    Log& log;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    Filter filter;

    std::vector<ColliderRec> colliders;  // by slot
    std::vector<BodyRec> bodies;
    std::vector<int> free_colliders, free_bodies;
    std::vector<Ref<Body>> pending_bodies;
    std::vector<Ref<Collider>> pending_colliders;
    std::vector<Pair> pairs;  // touching or overlapping after the last step, sorted
    std::vector<Pair> now;    // gathered after a step
    std::vector<Pair> seen;   // the last step's pairs in manifold order, before sorting
    std::vector<Report> reports;
    bool dispatching = false;
    int holds = 0;
    std::vector<int> waking;  // static collider slots awake for this step
    std::vector<Ref<Entity>> fallen;
    std::vector<bool> fell_nan;
    std::size_t live_bodies = 0, live_colliders = 0;

    // --- membership ---

    static bool wants_world(const Body& b) {
        return !b.leaving_ && b.enabled() && b.entity().active_in_scene();
    }
    static bool wants_world(const Collider& c) {
        return !c.leaving_ && c.enabled() && c.entity().active_in_scene();
    }

    void flush() {
        if (pending_bodies.empty() && pending_colliders.empty()) return;
        auto by_serial = [](const auto& x, const auto& y) { return x->serial() < y->serial(); };
        std::vector<Ref<Body>> bodies_now;
        bodies_now.swap(pending_bodies);
        std::erase_if(bodies_now, [](const Ref<Body>& r) { return r == nullptr; });
        std::sort(bodies_now.begin(), bodies_now.end(), by_serial);
        for (const Ref<Body>& r : bodies_now)
            if (Body* b = r.get(); b && b->slot_ < 0 && wants_world(*b)) add_body(*b);
        std::vector<Ref<Collider>> colliders_now;
        colliders_now.swap(pending_colliders);
        std::erase_if(colliders_now, [](const Ref<Collider>& r) { return r == nullptr; });
        std::sort(colliders_now.begin(), colliders_now.end(), by_serial);
        for (const Ref<Collider>& r : colliders_now)
            if (Collider* c = r.get(); c && c->slot_ < 0 && wants_world(*c)) {
                Body* owner = c->body();
                if (!owner) add_collider(*c, -1);
                else if (owner->slot_ >= 0) add_collider(*c, owner->slot_);
                // else: it joins when its body does
            }
        for (BodyRec& b : bodies)
            if (b.live && b.shape_dirty) rebuild_shape(b);
    }

    // A free slot of `records` (one a removal left, else a new one at the end), reset to empty.
    template <class Rec>
    static int take_slot(std::vector<Rec>& records, std::vector<int>& free) {
        int slot;
        if (!free.empty()) {
            slot = free.back();
            free.pop_back();
        } else {
            slot = static_cast<int>(records.size());
            records.emplace_back();
        }
        records[static_cast<std::size_t>(slot)] = Rec{};
        return slot;
    }

    void add_body(Body& body) {
        const int slot = take_slot(bodies, free_bodies);
        BodyRec& b = bodies[static_cast<std::size_t>(slot)];
        b.body = &body;
        b.raw = &body;
        b.serial = body.serial();
        b.live = true;
        b.empty = std::make_unique<btCompoundShape>();
        const Transform& t = body.transform();
        b.synced = {t.position(), t.rotation()};
        b.version = chain_version(&body.entity(), nullptr);
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, b.empty.get());
        info.m_startWorldTransform = bt(b.synced);
        b.rigid = std::make_unique<btRigidBody>(info);
        b.rigid->setUserIndex(-1);
        b.rigid->setUserIndex2(slot + 1);
        body.slot_ = slot;
        ++live_bodies;
        apply_properties(b, body, true);
        b.rigid->setLinearVelocity(bt(body.velocity) * b.rigid->getLinearFactor());
        b.rigid->setAngularVelocity(bt(glm::radians(body.angular_velocity)) * b.rigid->getAngularFactor());
        b.synced_velocity = body.velocity;
        b.synced_angular = body.angular_velocity;
        // Its colliders: those below it with no nearer body, some perhaps in the world as static.
        visit_tree(body.entity(), [&](Entity& e) {
            for (std::size_t i = 0; i < e.components().size(); ++i) {
                auto* c = dynamic_cast<Collider*>(e.components()[i].get());
                if (!c || c->body() != &body || !wants_world(*c)) continue;
                if (c->slot_ >= 0) remove_collider(*c);
                add_collider(*c, slot);
            }
        });
        rebuild_shape(b);
    }

    // Mass, kind, gravity, damping and constraints from the component's fields.
    void apply_properties(BodyRec& b, const Body& body, bool adding) {
        btRigidBody& rigid = *b.rigid;
        if (!adding) world.removeRigidBody(&rigid);
        b.kinematic = body.kinematic;
        b.mass = body.mass;
        b.use_gravity = body.use_gravity;
        b.drag = body.drag;
        b.angular_drag = body.angular_drag;
        if (b.kinematic) {
            rigid.setCollisionFlags(rigid.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            rigid.setMassProps(0.0f, btVector3(0, 0, 0));
            if (!b.motion) b.motion = std::make_unique<btDefaultMotionState>(rigid.getWorldTransform());
            rigid.setMotionState(b.motion.get());
            rigid.setActivationState(DISABLE_DEACTIVATION);
        } else {
            rigid.setCollisionFlags(rigid.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            rigid.setMotionState(nullptr);
            b.motion.reset();
            btVector3 inertia(0, 0, 0);
            const btCollisionShape* shape = rigid.getCollisionShape();
            if (shape && !(shape->isCompound() && static_cast<const btCompoundShape*>(shape)->getNumChildShapes() == 0))
                rigid.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
            else
                inertia = btVector3(1, 1, 1) * (0.4f * b.mass * 0.25f);  // a 0.5 m ball's
            rigid.setMassProps(b.mass, inertia);
            rigid.updateInertiaTensor();
            rigid.forceActivationState(ACTIVE_TAG);
        }
        rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rigid.setDamping(bullet_damping(b.drag), bullet_damping(b.angular_drag));
        const int group = b.kinematic ? group_kinematic : group_dynamic;
        world.addRigidBody(&rigid, group, mask_of(group));
        rigid.setGravity(b.use_gravity && !b.kinematic ? btVector3(0, PhysicsWorld::gravity, 0) : btVector3(0, 0, 0));
        apply_constraints(b, body.constraints);
    }

    void apply_constraints(BodyRec& b, std::int32_t mask) {
        b.constraints = mask & Body::freeze_all;
        btRigidBody& rigid = *b.rigid;
        rigid.setLinearFactor(factor(b.constraints, Body::freeze_position_x));
        rigid.setAngularFactor(factor(b.constraints, Body::freeze_rotation_x));
        rigid.setLinearVelocity(rigid.getLinearVelocity() * rigid.getLinearFactor());
        rigid.setAngularVelocity(rigid.getAngularVelocity() * rigid.getAngularFactor());
        b.held_position = gl(rigid.getWorldTransform().getOrigin());
        b.held_rotation = gl(rigid.getWorldTransform().getRotation());
    }

    Pose collider_pose(const Collider& c) const {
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

    static glm::vec3 scale_of(const glm::mat4& m) {
        return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
    }

    void make_shape(ColliderRec& r, const Collider& c, const glm::vec3& s) {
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
    static bool make_field(ColliderRec& r, const MeshCollider& c) {
        int columns = 0, rows = 0;
        glm::vec3 extent;
        if (!c.height_field(r.heights, columns, rows, extent)) return false;
        auto shape = std::make_unique<btHeightfieldTerrainShape>(columns, rows, r.heights.data(), 0.0f,
                                                                 std::max(extent.y, 0.0f), 1, false);
        shape->setLocalScaling(btVector3(extent.x / static_cast<float>(columns - 1), 1.0f,
                                         extent.z / static_cast<float>(rows - 1)));
        shape->buildAccelerator();
        r.shape = std::move(shape);
        r.is_field = true;
        return true;
    }

    void add_collider(Collider& c, int body_slot) {
        const int slot = take_slot(colliders, free_colliders);
        ColliderRec& r = colliders[static_cast<std::size_t>(slot)];
        r.collider = &c;
        r.raw = &c;
        r.serial = c.serial();
        r.body = body_slot;
        r.live = true;
        r.trigger = c.trigger;
        r.seen = c.transform().world_matrix();
        make_shape(r, c, scale_of(r.seen));
        // A convex mesh is a shape like the primitives; triangles and height fields are not.
        const auto* mesh = dynamic_cast<const MeshCollider*>(&c);
        r.is_mesh = mesh && (r.is_field || !mesh->convex);
        r.version = chain_version(&c.entity(), body_slot < 0 ? nullptr : &bodies[static_cast<std::size_t>(body_slot)].raw->entity());
        c.slot_ = slot;
        ++live_colliders;
        if (body_slot < 0) {
            r.pose = collider_pose(c);
            r.object = std::make_unique<btCollisionObject>();
            r.object->setCollisionShape(r.shape.get());
            r.object->setWorldTransform(bt(r.pose));
            r.object->setUserIndex(slot);
            r.object->setUserIndex2(0);
            int flags = btCollisionObject::CF_STATIC_OBJECT;
            if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            r.object->setCollisionFlags(flags);
            const int group = c.trigger ? group_static_trigger : group_static;
            world.addCollisionObject(r.object.get(), group, mask_of(group));
            wake_for_a_step(slot);
            return;
        }
        BodyRec& b = bodies[static_cast<std::size_t>(body_slot)];
        // On the body's own entity the pose is exact: no rounding through world matrices, so a
        // lone collider at the origin is recognised as the body's whole shape.
        if (&c.entity() == &b.raw->entity() && !r.is_field)
            r.pose = {r.is_mesh ? glm::vec3(0.0f) : c.center * scale_of(r.seen), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)};
        else
            r.pose = relative(b.synced, collider_pose(c));
        // A mesh is the body's own shape only when it is all of it (see rebuild_shape).
        if (c.trigger || (r.is_mesh && !(r.pose == Pose{} && b.solids.empty()))) {
            make_rider(slot, b);
        } else {
            b.solids.push_back(slot);
            b.shape_dirty = true;
        }
    }

    // Triggers and some meshes ride along with their body as objects of their own, placed
    // before every step: a trigger part must not push, and a mesh inside a compound would hide
    // which part was touched (its triangle takes the place of the part's index).
    void make_rider(int slot, BodyRec& b) {
        ColliderRec& r = colliders[static_cast<std::size_t>(slot)];
        r.object = std::make_unique<btCollisionObject>();
        r.object->setCollisionShape(r.shape.get());
        r.object->setWorldTransform(bt(b.synced) * bt(r.pose));
        r.object->setUserIndex(slot);
        r.object->setUserIndex2(b.rigid->getUserIndex2());
        int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        r.object->setCollisionFlags(flags);
        r.object->setActivationState(DISABLE_DEACTIVATION);
        const int group = r.trigger ? group_body_trigger : group_kinematic;
        world.addCollisionObject(r.object.get(), group, mask_of(group));
        b.riders.push_back(slot);
    }

    // The body's shape from its solid colliders: the one shape itself when it sits at the body's
    // origin, else a compound.
    void rebuild_shape(BodyRec& b) {
        b.shape_dirty = false;
        btRigidBody& rigid = *b.rigid;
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
                make_rider(s, b);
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
        world.removeRigidBody(&rigid);
        rigid.setCollisionShape(shape);
        b.compound = std::move(compound);
        if (const Body* body = b.body.get()) apply_properties(b, *body, true);
        else {
            const int group = b.kinematic ? group_kinematic : group_dynamic;
            world.addRigidBody(&rigid, group, mask_of(group));
        }
    }

    void remove_collider(Collider& c) {
        const int slot = c.slot_;
        if (slot < 0) return;
        c.slot_ = -1;
        ColliderRec& r = colliders[static_cast<std::size_t>(slot)];
        if (r.object) world.removeCollisionObject(r.object.get());
        if (r.body >= 0) {
            BodyRec& b = bodies[static_cast<std::size_t>(r.body)];
            if (r.object) std::erase(b.riders, slot);
            else if (std::erase(b.solids, slot) && b.live)
                rebuild_shape(b);  // at once: the shape must not keep a part that is being freed
        }
        r = ColliderRec{};
        free_colliders.push_back(slot);
        --live_colliders;
        leave_pairs(c.serial(), c);
    }

    void remove_body(Body& body) {
        const int slot = body.slot_;
        if (slot < 0) return;
        BodyRec& b = bodies[static_cast<std::size_t>(slot)];
        b.live = false;  // its shape is not rebuilt part by part as its colliders go
        // Its colliders leave with it and come back with it (add_body finds them again).
        std::vector<int> parts = b.solids;
        parts.insert(parts.end(), b.riders.begin(), b.riders.end());
        for (int s : parts) remove_collider(*colliders[static_cast<std::size_t>(s)].raw);
        for (auto& [action, owner] : b.actions) {
            world.removeAction(action);
            owner->body_left();
        }
        world.removeRigidBody(b.rigid.get());
        body.slot_ = -1;
        bodies[static_cast<std::size_t>(slot)] = BodyRec{};
        free_bodies.push_back(slot);
        --live_bodies;
    }

    // The collider left the world: its pairs end now, and the other side of an overlap is told.
    // The reports run when the whole change is done (see dispatch_queued).
    void leave_pairs(std::uint64_t serial, Collider& gone) {
        bool any = false;
        for (const Pair& p : pairs) {
            if (p.a != serial && p.b != serial) continue;
            any = true;
            const bool gone_is_a = p.a == serial;
            const ColliderRec& o = colliders[static_cast<std::size_t>(gone_is_a ? p.slot_b : p.slot_a)];
            if (!o.live || o.serial != (gone_is_a ? p.b : p.a)) continue;
            // A body asleep on what went must not stay floating where it was.
            if (o.body >= 0 && bodies[static_cast<std::size_t>(o.body)].live) bodies[static_cast<std::size_t>(o.body)].rigid->activate(true);
            if (!p.trigger || !(gone_is_a ? p.told_b : p.told_a)) continue;
            if (Collider* other = o.collider.get()) queue(Kind::trigger_exit, *other, gone);
        }
        if (any) std::erase_if(pairs, [serial](const Pair& p) { return p.a == serial || p.b == serial; });
    }

    // Exits queued by a change outside the report pass are told now; inside it, the pass runs them.
    void dispatch_queued() {
        if (!dispatching && holds == 0 && !reports.empty()) dispatch();
    }

    // --- stepping ---

    void sync_in() {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            BodyRec& b = bodies[i];
            if (!b.live) continue;
            Body* body = b.raw;
            if (body->kinematic != b.kinematic || body->mass != b.mass || body->use_gravity != b.use_gravity ||
                body->drag != b.drag || body->angular_drag != b.angular_drag)
                apply_properties(b, *body, false);
            if (body->constraints != b.constraints) apply_constraints(b, body->constraints);
            btRigidBody& rigid = *b.rigid;
            const Transform& t = body->transform();
            const std::uint64_t version = chain_version(&body->entity(), nullptr);
            const bool moved = version != b.version;
            b.version = version;
            const Pose pose = moved ? Pose{t.position(), t.rotation()} : b.synced;
            if (b.kinematic) {
                if (moved) b.motion->setWorldTransform(bt(pose));
                b.synced = pose;
            } else if (!(pose == b.synced)) {
                // Moved in code: the body goes there, awake, keeping its velocities.
                rigid.setWorldTransform(bt(pose));
                rigid.setInterpolationWorldTransform(rigid.getWorldTransform());
                rigid.activate(true);
                b.synced = pose;
                b.held_position = pose.position;
                b.held_rotation = pose.rotation;
                world.updateSingleAabb(&rigid);
            }
            if (!b.kinematic && (body->velocity != b.synced_velocity || body->angular_velocity != b.synced_angular)) {
                rigid.activate(true);
                rigid.setLinearVelocity(bt(body->velocity) * rigid.getLinearFactor());
                rigid.setAngularVelocity(bt(glm::radians(body->angular_velocity)) * rigid.getAngularFactor());
                b.synced_velocity = body->velocity;
                b.synced_angular = body->angular_velocity;
            }
            // Parts on other entities may have moved against the body.
            bool parts_moved = false;
            for (int s : b.solids) {
                ColliderRec& r = colliders[static_cast<std::size_t>(s)];
                Collider* c = r.raw;
                if (&c->entity() == &body->entity()) continue;
                const std::uint64_t v = chain_version(&c->entity(), &body->entity());
                if (v == r.version) continue;
                r.version = v;
                const Pose rel = relative(b.synced, collider_pose(*c));
                if (!(rel == r.pose)) {
                    r.pose = rel;
                    parts_moved = true;
                }
            }
            if (parts_moved) rebuild_shape(b);
            for (int s : b.riders) {
                ColliderRec& r = colliders[static_cast<std::size_t>(s)];
                if (Collider* c = r.raw; &c->entity() != &body->entity()) {
                    const std::uint64_t v = chain_version(&c->entity(), &body->entity());
                    if (v != r.version) {
                        r.version = v;
                        r.pose = relative(b.synced, collider_pose(*c));
                    }
                }
                r.object->setWorldTransform(bt(b.synced) * bt(r.pose));
            }
        }
        // Static colliders follow their entities.
        for (ColliderRec& r : colliders) {
            if (!r.live || r.body >= 0) continue;
            Collider* c = r.raw;
            const std::uint64_t v = chain_version(&c->entity(), nullptr);
            if (v == r.version) continue;
            r.version = v;
            const glm::mat4 m = c->transform().world_matrix();
            if (m == r.seen) continue;
            if (scale_of(m) != scale_of(r.seen)) {
                make_shape(r, *c, scale_of(m));
                r.object->setCollisionShape(r.shape.get());
            }
            r.seen = m;
            r.pose = collider_pose(*c);
            r.object->setWorldTransform(bt(r.pose));
            world.updateSingleAabb(r.object.get());
            wake_for_a_step(slot_of(r));
        }
    }

    int slot_of(const ColliderRec& r) const { return static_cast<int>(&r - colliders.data()); }

    // Static objects sleep, as Bullet keeps static bodies, so it refreshes only the bounds of
    // moving things. One that arrives or moves is awake for its first step, so that it meets
    // bodies asleep where it now stands; their contact then holds while both lie still.
    void wake_for_a_step(int slot) {
        colliders[static_cast<std::size_t>(slot)].object->forceActivationState(ACTIVE_TAG);
        waking.push_back(slot);
    }
    void sleep_woken() {
        for (int slot : waking)
            if (ColliderRec& r = colliders[static_cast<std::size_t>(slot)]; r.live && r.body < 0)
                r.object->forceActivationState(ISLAND_SLEEPING);
        waking.clear();
    }

    void sync_out() {
        fallen.clear();
        fell_nan.clear();
        for (BodyRec& b : bodies) {
            if (!b.live || b.kinematic || !b.rigid->isActive()) continue;
            Body* body = b.raw;
            btRigidBody& rigid = *b.rigid;
            btTransform xf = rigid.getWorldTransform();
            if (b.constraints & freeze_position) {
                // Held coordinates stay exactly where they were.
                btVector3 origin = xf.getOrigin();
                for (int axis = 0; axis < 3; ++axis)
                    if (b.constraints & (Body::freeze_position_x << axis)) origin[axis] = b.held_position[axis];
                xf.setOrigin(origin);
            }
            if ((b.constraints & freeze_rotation) == freeze_rotation) xf.setRotation(bt(b.held_rotation));
            if ((b.constraints & freeze_position) || (b.constraints & freeze_rotation) == freeze_rotation) rigid.setWorldTransform(xf);
            const glm::vec3 p = gl(xf.getOrigin());
            const bool nan = !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            if (nan || p.y < PhysicsWorld::fall_limit) {
                fallen.emplace_back(&body->entity());
                fell_nan.push_back(nan);
                continue;
            }
            Transform& t = body->transform();
            t.set_position(p);
            t.set_rotation(gl(xf.getRotation()));
            b.synced = body->entity().parent() ? Pose{t.position(), t.rotation()} : Pose{t.local_position(), t.local_rotation()};
            b.version = chain_version(&body->entity(), nullptr);
            body->velocity = gl(rigid.getLinearVelocity());
            body->angular_velocity = glm::degrees(gl(rigid.getAngularVelocity()));
            b.synced_velocity = body->velocity;
            b.synced_angular = body->angular_velocity;
        }
        for (std::size_t i = 0; i < fallen.size(); ++i)
            if (Entity* e = fallen[i].get(); e && e->active_self()) {
                log.warning("physics: \"" + e->name() + "\" " +
                            (fell_nan[i] ? "has no valid position any more" : "fell out of the world (below y = -1000)") +
                            ": switched off");
                e->set_active(false);
            }
    }

    int collider_slot(const btCollisionObject* o, int part) const {
        const int body_slot = o->getUserIndex2() - 1;
        if (o->getUserIndex() >= 0 || body_slot < 0) return o->getUserIndex();
        const BodyRec& b = bodies[static_cast<std::size_t>(body_slot)];
        if (b.solids.empty()) return -1;
        if (!b.compound) return b.solids[0];
        return part >= 0 && static_cast<std::size_t>(part) < b.solids.size() ? b.solids[static_cast<std::size_t>(part)] : -1;
    }

    // The pairs touching or overlapping after a step, sorted. The points of one manifold all
    // belong to one pair of colliders (a compound's parts each get manifolds of their own).
    void gather() {
        now.clear();
        const int n = dispatcher.getNumManifolds();
        for (int m = 0; m < n; ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            const int points = manifold->getNumContacts();
            int k = 0;
            while (k < points && manifold->getContactPoint(k).getDistance() > touching_distance) ++k;
            if (k == points) continue;
            const btManifoldPoint& point = manifold->getContactPoint(k);
            const int s0 = collider_slot(manifold->getBody0(), point.m_index0);
            const int s1 = collider_slot(manifold->getBody1(), point.m_index1);
            if (s0 < 0 || s1 < 0 || s0 == s1) continue;
            const ColliderRec& r0 = colliders[static_cast<std::size_t>(s0)];
            const ColliderRec& r1 = colliders[static_cast<std::size_t>(s1)];
            if (!r0.live || !r1.live) continue;
            const bool trigger = r0.trigger || r1.trigger;
            if (r0.serial < r1.serial) now.push_back({r0.serial, r1.serial, s0, s1, trigger, false, false});
            else now.push_back({r1.serial, r0.serial, s1, s0, trigger, false, false});
        }
        // Bullet keeps its manifolds in the same order while nothing starts or stops touching:
        // then the pairs are the last step's, already sorted.
        const bool same = now.size() == seen.size() &&
                          std::equal(now.begin(), now.end(), seen.begin(), [](const Pair& x, const Pair& y) { return x == y; });
        if (same) {
            now = pairs;
            return;
        }
        seen = now;
        std::sort(now.begin(), now.end());
        now.erase(std::unique(now.begin(), now.end()), now.end());
    }

    void queue(Kind kind, Collider& self, Collider& other) {
        Report r{kind, &self, &other, nullptr};
        if (const ColliderRec* rec = self.slot_ >= 0 ? &colliders[static_cast<std::size_t>(self.slot_)] : nullptr;
            rec && rec->body >= 0)
            if (const Body* b = bodies[static_cast<std::size_t>(rec->body)].body.get(); b && &b->entity() != &self.entity())
                r.body_entity = &b->entity();
        reports.push_back(r);
    }

    void queue_pair(Kind kind, const Pair& p) {
        const ColliderRec& ra = colliders[static_cast<std::size_t>(p.slot_a)];
        const ColliderRec& rb = colliders[static_cast<std::size_t>(p.slot_b)];
        if (ra.serial != p.a || rb.serial != p.b) return;
        Collider* a = ra.collider.get();
        Collider* b = rb.collider.get();
        if (!a || !b) return;
        queue(kind, *a, *b);
        queue(kind, *b, *a);
    }

    // The step's reports, from the difference between the pairs before and after it.
    void report() {
        std::size_t i = 0, j = 0;
        while (i < pairs.size() || j < now.size()) {
            if (j == now.size() || (i < pairs.size() && pairs[i] < now[j])) {
                if (pairs[i].trigger) queue_pair(Kind::trigger_exit, pairs[i]);
                ++i;
            } else if (i == pairs.size() || now[j] < pairs[i]) {
                queue_pair(now[j].trigger ? Kind::trigger_enter : Kind::collision_enter, now[j]);
                ++j;
            } else {
                now[j].told_a = now[j].told_b = true;
                if (now[j].trigger) queue_pair(Kind::trigger_stay, now[j]);
                ++i;
                ++j;
            }
        }
        pairs.swap(now);
        dispatch();
    }

    static void run(Kind kind, Component& receiver, Collider& other) {
        switch (kind) {
            case Kind::collision_enter: receiver.collision_enter(other); break;
            case Kind::trigger_enter: receiver.trigger_enter(other); break;
            case Kind::trigger_stay: receiver.trigger_stay(other); break;
            case Kind::trigger_exit: receiver.trigger_exit(other); break;
        }
    }

    // `self` hears of its pair with `other` now: leaving later tells it of the end.
    void mark_told(const Collider& self, const Collider& other) {
        const std::uint64_t a = std::min(self.serial(), other.serial());
        const std::uint64_t b = std::max(self.serial(), other.serial());
        const auto it = std::lower_bound(pairs.begin(), pairs.end(), Pair{a, b, 0, 0, false});
        if (it == pairs.end() || it->a != a || it->b != b) return;
        (self.serial() == a ? it->told_a : it->told_b) = true;
    }

    // Runs the queued reports in order. Hooks may switch things off or remove them: a report
    // runs only while its collider is in the world, and its other side is still in the world
    // (or, for an exit, still exists). Reports queued by hooks run in the same pass.
    void dispatch() {
        dispatching = true;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            const Report r = reports[i];
            Collider* self = r.self.get();
            Collider* other = r.other.get();
            auto still = [&] { return self->slot_ >= 0 && (r.kind == Kind::trigger_exit || other->slot_ >= 0); };
            if (!self || !other || !still()) continue;
            if (r.kind == Kind::trigger_enter || r.kind == Kind::collision_enter) mark_told(*self, *other);
            Entity& e = self->entity();
            for (std::size_t k = 0; k < e.components().size() && still(); ++k) run(r.kind, *e.components()[k], *other);
            if (Entity* be = r.body_entity.get())
                for (std::size_t k = 0; k < be->components().size() && still(); ++k) run(r.kind, *be->components()[k], *other);
        }
        reports.clear();
        dispatching = false;
    }

    BodyRec* record_of(const Body& body) {
        flush();
        return body.slot_ < 0 ? nullptr : &bodies[static_cast<std::size_t>(body.slot_)];
    }

    btRigidBody* rigid_of(const Body& body) {
        flush();
        return body.slot_ < 0 ? nullptr : bodies[static_cast<std::size_t>(body.slot_)].rigid.get();
    }

    void step(float dt) {
        flush();
        sync_in();
        world.stepSimulation(dt, 0, dt);
        sleep_woken();
        sync_out();
        flush();
        gather();
        report();
    }
};

PhysicsWorld::PhysicsWorld(Log& log) : impl_(std::make_unique<Impl>(log)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::step(float dt) { impl_->step(dt); }

void PhysicsWorld::flush() { impl_->flush(); }

std::size_t PhysicsWorld::body_count() const { return impl_->live_bodies; }
std::size_t PhysicsWorld::collider_count() const { return impl_->live_colliders; }

void PhysicsWorld::body_enabled(Body& body) { impl_->pending_bodies.emplace_back(&body); }

void PhysicsWorld::body_disabled(Body& body) {
    impl_->remove_body(body);
    impl_->dispatch_queued();
}

void PhysicsWorld::collider_enabled(Collider& collider) { impl_->pending_colliders.emplace_back(&collider); }

void PhysicsWorld::collider_disabled(Collider& collider) {
    impl_->remove_collider(collider);
    impl_->dispatch_queued();
}

void PhysicsWorld::entity_leaving(Entity& entity) {
    visit_tree(entity, [&](Entity& e) {
        for (std::size_t i = 0; i < e.components().size(); ++i) {
            Component* c = e.components()[i].get();
            if (auto* collider = dynamic_cast<Collider*>(c)) {
                collider->leaving_ = true;
                impl_->remove_collider(*collider);
            } else if (auto* body = dynamic_cast<Body*>(c)) {
                body->leaving_ = true;
                impl_->remove_body(*body);
            }
        }
    });
    impl_->dispatch_queued();
}

void PhysicsWorld::hold_reports() { ++impl_->holds; }

void PhysicsWorld::release_reports() {
    if (impl_->holds > 0) --impl_->holds;
    impl_->dispatch_queued();
}

void PhysicsWorld::apply_force(Body& body, const glm::vec3& world, bool torque, bool impulse) {
    impl_->flush();
    if (body.slot_ < 0) return;
    Impl::BodyRec& b = impl_->bodies[static_cast<std::size_t>(body.slot_)];
    if (b.kinematic) return;
    btRigidBody& rigid = *b.rigid;
    rigid.activate(true);
    if (torque) {
        if (impulse) rigid.applyTorqueImpulse(bt(world));
        else rigid.applyTorque(bt(world));
    } else {
        if (impulse) rigid.applyCentralImpulse(bt(world));
        else rigid.applyCentralForce(bt(world));
    }
}

void PhysicsWorld::write_velocity(Body& body) {
    impl_->flush();
    if (body.slot_ < 0) return;
    Impl::BodyRec& b = impl_->bodies[static_cast<std::size_t>(body.slot_)];
    if (b.kinematic) return;
    btRigidBody& rigid = *b.rigid;
    rigid.activate(true);
    rigid.setLinearVelocity(bt(body.velocity) * rigid.getLinearFactor());
    rigid.setAngularVelocity(bt(glm::radians(body.angular_velocity)) * rigid.getAngularFactor());
    body.velocity = gl(rigid.getLinearVelocity());
    body.angular_velocity = glm::degrees(gl(rigid.getAngularVelocity()));
    b.synced_velocity = body.velocity;
    b.synced_angular = body.angular_velocity;
}

void PhysicsWorld::read_velocity(const Body& body, glm::vec3& linear, glm::vec3& angular_degrees) const {
    if (body.slot_ < 0) return;
    const Impl::BodyRec& b = impl_->bodies[static_cast<std::size_t>(body.slot_)];
    linear = gl(b.rigid->getLinearVelocity());
    angular_degrees = glm::degrees(gl(b.rigid->getAngularVelocity()));
}

void PhysicsWorld::write_constraints(Body& body) {
    impl_->flush();
    if (body.slot_ < 0) return;
    Impl::BodyRec& b = impl_->bodies[static_cast<std::size_t>(body.slot_)];
    impl_->apply_constraints(b, body.constraints);
    body.velocity = gl(b.rigid->getLinearVelocity());
    body.angular_velocity = glm::degrees(gl(b.rigid->getAngularVelocity()));
    b.synced_velocity = body.velocity;
    b.synced_angular = body.angular_velocity;
}

namespace {

struct ClosestSolid : btCollisionWorld::ClosestRayResultCallback {
    ClosestSolid(const btVector3& from, const btVector3& to, const Entity* ignore_, const PhysicsWorld::Impl& impl_)
        : ClosestRayResultCallback(from, to), ignore(ignore_), impl(impl_) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
        if (!ignore) return true;
        const Entity* owner = nullptr;
        if (o->getUserIndex() >= 0) {
            if (const Collider* c = impl.colliders[static_cast<std::size_t>(o->getUserIndex())].collider.get()) owner = &c->entity();
        } else if (o->getUserIndex2() > 0) {
            if (const Body* b = impl.bodies[static_cast<std::size_t>(o->getUserIndex2() - 1)].body.get()) owner = &b->entity();
        }
        return !owner || !is_descendant(owner, ignore);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world) override {
        part = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(result, normal_in_world);
    }
    const Entity* ignore;
    const PhysicsWorld::Impl& impl;
    int part = -1;
};

}  // namespace

std::optional<RayHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
                                            const Entity* ignore) const {
    const float length = glm::length(direction);
    if (!(length > 0.0f) || !(max_distance > 0.0f) || !std::isfinite(length) || !std::isfinite(max_distance)) return std::nullopt;
    impl_->flush();
    const glm::vec3 to = origin + direction / length * max_distance;
    ClosestSolid callback(bt(origin), bt(to), ignore, *impl_);
    ray_test(impl_->world, bt(origin), bt(to), callback);
    if (!callback.hasHit()) return std::nullopt;
    // Which part of a compound was hit: its child index; otherwise the object's own collider.
    const btCollisionObject* o = callback.m_collisionObject;
    int slot = o->getUserIndex();
    if (slot < 0) slot = impl_->collider_slot(o, callback.part);
    if (slot < 0) return std::nullopt;
    Collider* collider = impl_->colliders[static_cast<std::size_t>(slot)].collider.get();
    if (!collider) return std::nullopt;
    return RayHit{collider, gl(callback.m_hitPointWorld), glm::normalize(gl(callback.m_hitNormalWorld)),
                  callback.m_closestHitFraction * max_distance};
}

void PhysicsWorld::solid_triangles(const Entity& root, std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
    if (!root.active_in_scene()) return;
    for (const auto& c : root.components())
        if (const auto* collider = dynamic_cast<const Collider*>(c.get()); collider && collider->enabled() && !collider->trigger)
            collider->world_triangles(vertices, indices);
    for (const auto& child : root.children()) solid_triangles(*child, vertices, indices);
}

btDiscreteDynamicsWorld& bullet_world(PhysicsWorld& world) { return world.impl().world; }

btRigidBody* bullet_body(PhysicsWorld& world, const Body& body) { return world.impl().rigid_of(body); }

void attach_action(PhysicsWorld& world, const Body& body, btActionInterface& action, BodyAction& owner) {
    PhysicsWorld::Impl& impl = world.impl();
    if (PhysicsWorld::Impl::BodyRec* b = impl.record_of(body)) {
        b->actions.emplace_back(&action, &owner);
        impl.world.addAction(&action);
    }
}

void detach_action(PhysicsWorld& world, btActionInterface& action) {
    PhysicsWorld::Impl& impl = world.impl();
    for (auto& b : impl.bodies) {
        const auto it = std::find_if(b.actions.begin(), b.actions.end(), [&](const auto& a) { return a.first == &action; });
        if (it == b.actions.end()) continue;
        b.actions.erase(it);
        impl.world.removeAction(&action);
        return;
    }
}

}  // namespace rb
