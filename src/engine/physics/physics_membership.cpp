// The physics world's records as bodies and colliders join and leave it.

#include <algorithm>

#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world_impl.h"

namespace rb {

using namespace physics;

namespace {

// A free slot of `records` (one a removal left, else a new one at the end), reset to empty.
template <class Rec>
int take_slot(std::vector<Rec>& records, std::vector<int>& free) {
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

}  // namespace

void PhysicsWorld::Membership::flush() {
    if (pending_bodies_.empty() && pending_colliders_.empty()) return;
    auto by_serial = [](const auto& x, const auto& y) { return x->serial() < y->serial(); };
    std::vector<Ref<Body>> bodies_now;
    bodies_now.swap(pending_bodies_);
    std::erase_if(bodies_now, [](const Ref<Body>& r) { return r == nullptr; });
    std::sort(bodies_now.begin(), bodies_now.end(), by_serial);
    for (const Ref<Body>& r : bodies_now)
        if (Body* b = r.get(); b && b->slot_ < 0 && wants_world(*b)) add_body(*b);
    std::vector<Ref<Collider>> colliders_now;
    colliders_now.swap(pending_colliders_);
    std::erase_if(colliders_now, [](const Ref<Collider>& r) { return r == nullptr; });
    std::sort(colliders_now.begin(), colliders_now.end(), by_serial);
    for (const Ref<Collider>& r : colliders_now)
        if (Collider* c = r.get(); c && c->slot_ < 0 && wants_world(*c)) {
            Body* owner = c->body();
            if (!owner) add_collider(*c, -1);
            else if (owner->slot_ >= 0) add_collider(*c, owner->slot_);
            // else: it joins when its body does
        }
    for (BodyRec& b : w_.bodies)
        if (b.live && b.shape_dirty) w_.shapes.rebuild_shape(b);
}

void PhysicsWorld::Membership::add_body(Body& body) {
    const int slot = take_slot(w_.bodies, w_.free_bodies);
    BodyRec& b = w_.bodies[static_cast<std::size_t>(slot)];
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
    ++w_.live_bodies;
    w_.sync.apply_properties(b, body, true);
    b.rigid->setLinearVelocity(bt(body.velocity_) * b.rigid->getLinearFactor());
    b.rigid->setAngularVelocity(bt(glm::radians(body.angular_velocity_)) * b.rigid->getAngularFactor());
    Sync::mirror_velocity(b, body);
    // Its colliders: those below it with no nearer body, some perhaps in the world as static.
    visit_tree(body.entity(), [&](Entity& e) {
        for (std::size_t i = 0; i < e.components().size(); ++i) {
            auto* c = dynamic_cast<Collider*>(e.components()[i].get());
            if (!c || c->body() != &body || !wants_world(*c)) continue;
            if (c->slot_ >= 0) remove_collider(*c);
            add_collider(*c, slot);
        }
    });
    w_.shapes.rebuild_shape(b);
}

void PhysicsWorld::Membership::add_collider(Collider& c, int body_slot) {
    const int slot = take_slot(w_.colliders, w_.free_colliders);
    ColliderRec& r = w_.colliders[static_cast<std::size_t>(slot)];
    r.collider = &c;
    r.raw = &c;
    r.serial = c.serial();
    r.body = body_slot;
    r.live = true;
    r.trigger = c.trigger;
    r.seen = c.transform().world_matrix();
    Shapes::make_shape(r, c, Shapes::scale_of(r.seen));
    // A convex mesh is a shape like the primitives; triangles and height fields are not.
    const auto* mesh = dynamic_cast<const MeshCollider*>(&c);
    r.is_mesh = mesh && (r.is_field || !mesh->convex);
    r.version = chain_version(&c.entity(), body_slot < 0 ? nullptr : &w_.bodies[static_cast<std::size_t>(body_slot)].raw->entity());
    c.slot_ = slot;
    ++w_.live_colliders;
    if (body_slot < 0) {
        r.pose = Shapes::collider_pose(c);
        r.object = std::make_unique<btCollisionObject>();
        r.object->setCollisionShape(r.shape.get());
        r.object->setWorldTransform(bt(r.pose));
        r.object->setUserIndex(slot);
        r.object->setUserIndex2(0);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        r.object->setCollisionFlags(flags);
        const int group = c.trigger ? group_static_trigger : group_static;
        w_.world.addCollisionObject(r.object.get(), group, mask_of(group));
        w_.sync.wake_for_a_step(slot);
        return;
    }
    BodyRec& b = w_.bodies[static_cast<std::size_t>(body_slot)];
    // On the body's own entity the pose is exact: no rounding through world matrices, so a
    // lone collider at the origin is recognised as the body's whole shape.
    if (&c.entity() == &b.raw->entity() && !r.is_field)
        r.pose = {r.is_mesh ? glm::vec3(0.0f) : c.center * Shapes::scale_of(r.seen), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)};
    else
        r.pose = relative(b.synced, Shapes::collider_pose(c));
    // A mesh is the body's own shape only when it is all of it (see Shapes::rebuild_shape).
    if (c.trigger || (r.is_mesh && !(r.pose == Pose{} && b.solids.empty()))) {
        make_rider(slot, b);
    } else {
        b.solids.push_back(slot);
        b.shape_dirty = true;
    }
}

// Placed before every step: a trigger part must not push, and a mesh inside a compound would
// hide which part was touched (its triangle takes the place of the part's index).
void PhysicsWorld::Membership::make_rider(int slot, BodyRec& b) {
    ColliderRec& r = w_.colliders[static_cast<std::size_t>(slot)];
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
    w_.world.addCollisionObject(r.object.get(), group, mask_of(group));
    b.riders.push_back(slot);
}

void PhysicsWorld::Membership::remove_collider(Collider& c) {
    const int slot = c.slot_;
    if (slot < 0) return;
    c.slot_ = -1;
    ColliderRec& r = w_.colliders[static_cast<std::size_t>(slot)];
    if (r.object) w_.world.removeCollisionObject(r.object.get());
    if (r.body >= 0) {
        BodyRec& b = w_.bodies[static_cast<std::size_t>(r.body)];
        if (r.object) std::erase(b.riders, slot);
        else if (std::erase(b.solids, slot) && b.live)
            w_.shapes.rebuild_shape(b);  // at once: the shape must not keep a part that is being freed
    }
    r = ColliderRec{};
    w_.free_colliders.push_back(slot);
    --w_.live_colliders;
    w_.contacts.leave_pairs(c.serial(), c);
}

void PhysicsWorld::Membership::remove_body(Body& body) {
    const int slot = body.slot_;
    if (slot < 0) return;
    BodyRec& b = w_.bodies[static_cast<std::size_t>(slot)];
    b.live = false;  // its shape is not rebuilt part by part as its colliders go
    // Its colliders leave with it and come back with it (add_body finds them again).
    std::vector<int> parts = b.solids;
    parts.insert(parts.end(), b.riders.begin(), b.riders.end());
    for (int s : parts) remove_collider(*w_.colliders[static_cast<std::size_t>(s)].raw);
    for (auto& [action, owner] : b.actions) {
        w_.world.removeAction(action);
        owner->body_left();
    }
    w_.world.removeRigidBody(b.rigid.get());
    body.slot_ = -1;
    w_.bodies[static_cast<std::size_t>(slot)] = BodyRec{};
    w_.free_bodies.push_back(slot);
    --w_.live_bodies;
}

BodyRec* PhysicsWorld::Membership::record_of(const Body& body) {
    flush();
    return body.slot_ < 0 ? nullptr : &w_.bodies[static_cast<std::size_t>(body.slot_)];
}

}  // namespace rb
