/*
 * Drives the simulation and guards its entry points. Components that are switched on only queue
 * with the membership, and join when it is flushed, at both ends of a step or on request; those
 * switched off leave at once. A step copies entity poses into Bullet, simulates, copies the
 * results back, and then reports contacts. The `stepping` flag is set from the copy in to the copy
 * out, and calls that would change a body or start another step are refused meanwhile. The
 * remaining calls find the body's record and pass the work to the sync or the contacts.
 */
#include "engine/physics/physics_world.h"

#include <string>

#include "engine/log.h"
#include "engine/physics/physics_world_impl.h"

namespace rb {

using namespace physics;

bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // Both sides have to accept the other's group; one refusal is enough to drop the pair.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // The second user index is the owning body's slot plus one, and 0 for an object of no body.
    // Two objects that both carry 3 belong to the body in slot 2, so they never collide with each
    // other.
    return o0->getUserIndex2() == 0 || o0->getUserIndex2() != o1->getUserIndex2();
}

PhysicsWorld::Impl::Impl(Log& log_) : log(log_), dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration) {
    // Bodies opt out of this value through BT_DISABLE_WORLD_GRAVITY and get their own in
    // apply_properties.
    world.setGravity(btVector3(0, PhysicsWorld::gravity, 0));
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Static colliders move only when their entities do, and the sync updates those: Bullet
    // need not refresh every static bound on every step.
    world.setForceUpdateAllAabbs(false);
}

// The Bullet world keeps plain pointers to objects the records own, so all of them are taken out
// before the members are destroyed.
PhysicsWorld::Impl::~Impl() {
    for (ColliderRec& c : colliders)
        if (c.object) world.removeCollisionObject(c.object.get());
    for (BodyRec& b : bodies)
        if (b.rigid) world.removeRigidBody(b.rigid.get());
}

// Finds which collider a Bullet object, or one part of it, stands for. An object of a single
// collider carries the slot in its user index; a body's rigid body leaves that negative and is
// resolved through its solids. With solids {4, 7} in a compound, part 1 gives 7 and part 2 gives
// -1.
int PhysicsWorld::Impl::collider_slot(const btCollisionObject* o, int part) const {
    const int body_slot = o->getUserIndex2() - 1;
    if (o->getUserIndex() >= 0 || body_slot < 0) return o->getUserIndex();
    const BodyRec& b = bodies[static_cast<std::size_t>(body_slot)];
    if (b.solids.empty()) return -1;
    // With a single shape there is only one candidate, so `part` is not consulted.
    if (!b.compound) return b.solids[0];
    return part >= 0 && static_cast<std::size_t>(part) < b.solids.size() ? b.solids[static_cast<std::size_t>(part)] : -1;
}

// True means the call has been logged as refused and the caller must return without touching the
// world.
bool PhysicsWorld::Impl::refuse(std::string_view call) const {
    if (!stepping) return false;
    log.warning("physics: " + std::string(call) + " while the world steps is refused");
    return true;
}

PhysicsWorld::PhysicsWorld(Log& log) : impl_(std::make_unique<Impl>(log)) {}

PhysicsWorld::~PhysicsWorld() = default;

// Bullet steps and the entities follow with the world locked; the reports run unlocked, since
// their hooks may switch things off, remove them or ask the world; what fell out goes last.
void PhysicsWorld::step(float dt) {
    Impl& w = *impl_;
    if (w.refuse("a step")) return;
    w.membership.flush();
    w.stepping = true;
    w.sync.sync_in();
    // Zero substeps makes Bullet advance by exactly `dt` in one go, with no remainder carried over
    // to the next call.
    w.world.stepSimulation(dt, 0, dt);
    w.sync.sleep_woken();
    w.sync.sync_out();
    w.stepping = false;
    // Flushed only after unlocking, so that whatever was queued during the step is in the world
    // before the contacts are gathered.
    w.membership.flush();
    w.contacts.gather();
    w.contacts.report();
    w.sync.switch_off_fallen();
}

void PhysicsWorld::flush() {
    if (!impl_->refuse("joining the world")) impl_->membership.flush();
}

const std::vector<SteppedPose>& PhysicsWorld::last_step() const { return impl_->sync.stepped(); }

std::size_t PhysicsWorld::body_count() const { return impl_->live_bodies; }
std::size_t PhysicsWorld::collider_count() const { return impl_->live_colliders; }

void PhysicsWorld::body_enabled(Body& body) { impl_->membership.wait(body); }

// Leaving is never refused: a component being freed must not stay in the world.
void PhysicsWorld::body_disabled(Body& body) {
    // The record goes first, so hooks run by the queued reports find the world without this body.
    impl_->membership.remove_body(body);
    impl_->contacts.dispatch_queued();
}

void PhysicsWorld::collider_enabled(Collider& collider) { impl_->membership.wait(collider); }

void PhysicsWorld::collider_disabled(Collider& collider) {
    impl_->membership.remove_collider(collider);
    impl_->contacts.dispatch_queued();
}

void PhysicsWorld::entity_leaving(Entity& entity) {
    visit_tree(entity, [&](Entity& e) {
        for (std::size_t i = 0; i < e.components().size(); ++i) {
            Component* c = e.components()[i].get();
            if (auto* collider = dynamic_cast<Collider*>(c)) {
                collider->leaving_ = true;
                impl_->membership.remove_collider(*collider);
            } else if (auto* body = dynamic_cast<Body*>(c)) {
                body->leaving_ = true;
                impl_->membership.remove_body(*body);
            }
        }
    });
    // Dispatched once the whole tree is out, so no hook runs while half of it is still in the
    // world.
    impl_->contacts.dispatch_queued();
}

void PhysicsWorld::hold_reports() { impl_->contacts.hold(); }

void PhysicsWorld::release_reports() { impl_->contacts.release(); }

void PhysicsWorld::apply_force(Body& body, const glm::vec3& world, bool torque, bool impulse) {
    if (impl_->refuse(torque ? "a torque" : "a force")) return;
    BodyRec* b = impl_->membership.record_of(body);
    // A kinematic body has no mass for a force to act on, and one without a record is not in the
    // world; both are passed over silently.
    if (!b || b->kinematic) return;
    btRigidBody& rigid = *b->rigid;
    // Bullet does not integrate a sleeping body, so without waking it the push would have no
    // effect.
    rigid.activate(true);
    if (torque) {
        if (impulse) rigid.applyTorqueImpulse(bt(world));
        else rigid.applyTorque(bt(world));
    } else {
        if (impulse) rigid.applyCentralImpulse(bt(world));
        else rigid.applyCentralForce(bt(world));
    }
    if (impulse) Sync::mirror_velocity(*b, body);
}

void PhysicsWorld::write_fields(Body& body) {
    if (impl_->refuse("writing a body's fields")) return;
    if (BodyRec* b = impl_->membership.record_of(body)) impl_->sync.write_fields(*b, body);
}

// Unlike write_fields, this applies the constraints even when the mask is unchanged, which renews
// the held pose.
void PhysicsWorld::write_constraints(Body& body) {
    if (impl_->refuse("writing a body's constraints")) return;
    BodyRec* b = impl_->membership.record_of(body);
    if (!b) return;
    impl_->sync.apply_constraints(*b, body.constraints_);
    // Freezing an axis may have removed some velocity, so the fields are read back.
    Sync::mirror_velocity(*b, body);
}

}  // namespace rb
