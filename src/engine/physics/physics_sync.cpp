// A body's fields written through to its rigid body; entities' poses carried into the world
// before a step and out of it after the step.

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/physics/physics_world_impl.h"

namespace rb {

using namespace physics;

namespace {

// Bullet's damping keeps (1 - d)^dt of the velocity each step; a drag of k [1/s] keeps 1 / (1 + k dt).
btScalar bullet_damping(float drag) {
    // The negated test also sends a NaN drag here, along with zero and negative ones, so such a
    // body simply keeps its velocity.
    if (!(drag > 0.0f)) return 0.0f;
    const double dt = 0.02;
    // The fraction kept by one 0.02 s step is raised to the 50 steps in a second, because Bullet's
    // damping is stated per second. A drag of 1 keeps 1 / 1.02 = 0.980 a step, so about 0.37 a
    // second, and the damping is about 0.63; Bullet's 0.37^0.02 then gives 0.980 back.
    const double kept_per_second = std::pow(1.0 / (1.0 + static_cast<double>(drag) * dt), 1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - kept_per_second, 0.0, 1.0));
}

// The velocity factors of one half of a constraint mask, whose x bit is `x_bit`: 0 on a frozen axis.
btVector3 factor(std::int32_t mask, std::int32_t x_bit) {
    // The shifts rely on the y and z bits directly following the x bit, for positions and
    // rotations alike.
    return {mask & x_bit ? 0.0f : 1.0f, mask & (x_bit << 1) ? 0.0f : 1.0f, mask & (x_bit << 2) ? 0.0f : 1.0f};
}

constexpr std::int32_t frozen_position = Body::freeze_position_x | Body::freeze_position_y | Body::freeze_position_z;
constexpr std::int32_t frozen_rotation = Body::freeze_rotation_x | Body::freeze_rotation_y | Body::freeze_rotation_z;

}  // namespace

// `adding` tells that the caller has already taken the rigid body out of the world, as
// rebuild_shape does; otherwise it is taken out here. Either way it goes in again further down,
// since its broadphase group is fixed on entry and depends on whether it is kinematic.
void PhysicsWorld::Sync::apply_properties(BodyRec& b, const Body& body, bool adding) {
    btRigidBody& rigid = *b.rigid;
    if (!adding) w_.world.removeRigidBody(&rigid);
    b.kinematic = body.kinematic_;
    b.mass = body.mass_;
    b.use_gravity = body.use_gravity_;
    b.drag = body.drag_;
    b.angular_drag = body.angular_drag_;
    if (b.kinematic) {
        rigid.setCollisionFlags(rigid.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rigid.setMassProps(0.0f, btVector3(0, 0, 0));
        // The motion state starts from the current transform, because setMotionState copies its
        // pose straight into the rigid body and would otherwise make it jump.
        if (!b.motion) b.motion = std::make_unique<btDefaultMotionState>(rigid.getWorldTransform());
        rigid.setMotionState(b.motion.get());
        // Bullet reads a kinematic body's motion state only while the body is not asleep, so this
        // one may never fall asleep.
        rigid.setActivationState(DISABLE_DEACTIVATION);
    } else {
        rigid.setCollisionFlags(rigid.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // The rigid body holds a plain pointer to the motion state, so it must let go before the
        // state is freed.
        rigid.setMotionState(nullptr);
        b.motion.reset();
        btVector3 inertia(0, 0, 0);
        const btCollisionShape* shape = rigid.getCollisionShape();
        // A compound without children has no extent to derive an inertia from, so a ball's 2/5 m
        // r² stands in with r = 0.5: a mass of 2 gives 0.4 * 2 * 0.25 = 0.2 on each axis.
        if (shape && !(shape->isCompound() && static_cast<const btCompoundShape*>(shape)->getNumChildShapes() == 0))
            rigid.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.4f * b.mass * 0.25f);  // a 0.5 m ball's
        rigid.setMassProps(b.mass, inertia);
        rigid.updateInertiaTensor();
        // Forced, because a plain setActivationState does not replace the DISABLE_DEACTIVATION
        // that a formerly kinematic body still carries.
        rigid.forceActivationState(ACTIVE_TAG);
    }
    // With this flag addRigidBody leaves the body's gravity alone, so use_gravity decides it
    // below. setGravity turns the acceleration into a force through the mass, which is why the
    // mass is set first.
    rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rigid.setDamping(bullet_damping(b.drag), bullet_damping(b.angular_drag));
    const int group = b.kinematic ? group_kinematic : group_dynamic;
    w_.world.addRigidBody(&rigid, group, mask_of(group));
    rigid.setGravity(b.use_gravity && !b.kinematic ? btVector3(0, PhysicsWorld::gravity, 0) : btVector3(0, 0, 0));
    apply_constraints(b, body.constraints_);
}

// Freezes the axes named in `mask` and takes the present pose as the one to hold. The factors keep
// the solver from moving a frozen axis, and sync_out puts held coordinates back from held_position
// and held_rotation.
void PhysicsWorld::Sync::apply_constraints(BodyRec& b, std::int32_t mask) {
    b.constraints = mask & Body::freeze_all;
    btRigidBody& rigid = *b.rigid;
    rigid.setLinearFactor(factor(b.constraints, Body::freeze_position_x));
    rigid.setAngularFactor(factor(b.constraints, Body::freeze_rotation_x));
    // The factors do not touch speed the body already has, so it is cut here: (3, -2, 1) with y
    // frozen becomes (3, 0, 1).
    rigid.setLinearVelocity(rigid.getLinearVelocity() * rigid.getLinearFactor());
    rigid.setAngularVelocity(rigid.getAngularVelocity() * rigid.getAngularFactor());
    b.held_position = gl(rigid.getWorldTransform().getOrigin());
    b.held_rotation = gl(rigid.getWorldTransform().getRotation());
}

// Whether the velocity was written must be settled first, since the calls below can change the
// rigid body's velocity and make an untouched field look written. The exact comparison works
// because mirror_velocity fills the fields with the same conversions.
void PhysicsWorld::Sync::write_fields(BodyRec& b, Body& body) {
    // The velocity fields mirror the rigid body's until written.
    const bool velocity_written = body.velocity_ != gl(b.rigid->getLinearVelocity()) ||
                                  body.angular_velocity_ != glm::degrees(gl(b.rigid->getAngularVelocity()));
    if (body.kinematic_ != b.kinematic || body.mass_ != b.mass || body.use_gravity_ != b.use_gravity || body.drag_ != b.drag ||
        body.angular_drag_ != b.angular_drag)
        apply_properties(b, body, false);
    // After apply_properties this normally finds nothing to do, as that call ends by applying the
    // constraints itself.
    if (body.constraints_ != b.constraints) apply_constraints(b, body.constraints_);
    if (velocity_written) write_velocity(b, body);
    else mirror_velocity(b, body);
}

// Pushes the velocity fields into a dynamic body, waking it so that the speed takes effect. A
// kinematic body gets its velocity from its moves, so for it the written values are just
// overwritten by the mirror.
void PhysicsWorld::Sync::write_velocity(BodyRec& b, Body& body) {
    btRigidBody& rigid = *b.rigid;
    if (!b.kinematic) {
        rigid.activate(true);
        rigid.setLinearVelocity(bt(body.velocity_) * rigid.getLinearFactor());
        rigid.setAngularVelocity(bt(glm::radians(body.angular_velocity_)) * rigid.getAngularFactor());
    }
    mirror_velocity(b, body);
}

void PhysicsWorld::Sync::mirror_velocity(const BodyRec& b, Body& body) {
    body.velocity_ = gl(b.rigid->getLinearVelocity());
    body.angular_velocity_ = glm::degrees(gl(b.rigid->getAngularVelocity()));
}

// Runs before Bullet's step. Each body's own pose is settled first, because its parts and riders
// are then placed against b.synced; static colliders come last and depend on no body.
void PhysicsWorld::Sync::sync_in() {
    auto& colliders = w_.colliders;
    for (BodyRec& b : w_.bodies) {
        if (!b.live) continue;
        Body* body = b.raw;
        btRigidBody& rigid = *b.rigid;
        const Transform& t = body->transform();
        const std::uint64_t version = chain_version(&body->entity(), nullptr);
        const bool moved = version != b.version;
        b.version = version;
        // An unchanged version reuses the synced pose as it is, so a body nobody moved compares
        // equal below and is not woken.
        const Pose pose = moved ? Pose{t.position(), t.rotation()} : b.synced;
        if (b.kinematic) {
            // The pose goes through the motion state, not the rigid body, so that Bullet derives a
            // velocity from the move and can push what it touches.
            if (moved) b.motion->setWorldTransform(bt(pose));
            b.synced = pose;
        } else if (!(pose == b.synced)) {
            // Moved in code: the body goes there, awake, keeping its velocities.
            rigid.setWorldTransform(bt(pose));
            // Bullet may merge the bounds at the interpolation transform into the body's box, so a
            // stale one would stretch the box back to the old place.
            rigid.setInterpolationWorldTransform(rigid.getWorldTransform());
            rigid.activate(true);
            b.synced = pose;
            // The held pose moves along; otherwise sync_out would pull the frozen coordinates back
            // to where the body was before the move.
            b.held_position = pose.position;
            b.held_rotation = pose.rotation;
            w_.world.updateSingleAabb(&rigid);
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
            // Taken against the pose just synced: for an unturned body at (10, 0, 0), a part at
            // (12, 1, 0) lies at (2, 1, 0).
            const Pose rel = relative(b.synced, Shapes::collider_pose(*c));
            if (!(rel == r.pose)) {
                r.pose = rel;
                parts_moved = true;
            }
        }
        // Rebuilding waits until the loop is done because it can erase meshes from b.solids, and
        // comes before the riders' loop so that those meshes are placed there as riders.
        if (parts_moved) w_.shapes.rebuild_shape(b);
        for (int s : b.riders) {
            ColliderRec& r = colliders[static_cast<std::size_t>(s)];
            if (Collider* c = r.raw; &c->entity() != &body->entity()) {
                const std::uint64_t v = chain_version(&c->entity(), &body->entity());
                if (v != r.version) {
                    r.version = v;
                    r.pose = relative(b.synced, Shapes::collider_pose(*c));
                }
            }
            // Set on every step even when the rider kept its relative pose, since the body itself
            // may have moved.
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
        // Sizes are baked into the shape, so a new scale needs a new one. make_shape frees the old
        // shape, and the object must be given the new pointer before anything reads it.
        if (Shapes::scale_of(m) != Shapes::scale_of(r.seen)) {
            Shapes::make_shape(r, *c, Shapes::scale_of(m));
            r.object->setCollisionShape(r.shape.get());
        }
        r.seen = m;
        r.pose = Shapes::collider_pose(*c);
        r.object->setWorldTransform(bt(r.pose));
        w_.world.updateSingleAabb(r.object.get());
        wake_for_a_step(static_cast<int>(&r - colliders.data()));
    }
}

// Static objects sleep, as Bullet keeps static bodies, so it refreshes only the bounds of
// moving things. One that arrives or moves is awake for its first step, so that it meets
// bodies asleep where it now stands; their contact then holds while both lie still.
void PhysicsWorld::Sync::wake_for_a_step(int slot) {
    w_.colliders[static_cast<std::size_t>(slot)].object->forceActivationState(ACTIVE_TAG);
    waking_.push_back(slot);
}

void PhysicsWorld::Sync::sleep_woken() {
    // By now a slot may have been emptied or may belong to a body, so the record is checked before
    // its object is touched.
    for (int slot : waking_)
        if (ColliderRec& r = w_.colliders[static_cast<std::size_t>(slot)]; r.live && r.body < 0)
            r.object->forceActivationState(ISLAND_SLEEPING);
    waking_.clear();
}

void PhysicsWorld::Sync::sync_out() {
    fallen_.clear();
    fell_nan_.clear();
    stepped_.clear();
    for (BodyRec& b : w_.bodies) {
        if (!b.live) continue;
        Body* body = b.raw;
        btRigidBody& rigid = *b.rigid;
        // Kinematic bodies and sleeping ones stay where they are; Bullet may still have changed
        // their velocities (a kinematic body's from its moves, a sleeping one's to rest).
        if (b.kinematic || !rigid.isActive()) {
            mirror_velocity(b, *body);
            continue;
        }
        btTransform xf = rigid.getWorldTransform();
        if (b.constraints & frozen_position) {
            // Held coordinates stay exactly where they were.
            btVector3 origin = xf.getOrigin();
            // With y frozen and held at 2, an origin solved to (5, 1.99, 0) goes back to (5, 2,
            // 0).
            for (int axis = 0; axis < 3; ++axis)
                if (b.constraints & (Body::freeze_position_x << axis)) origin[axis] = b.held_position[axis];
            xf.setOrigin(origin);
        }
        // The rotation is put back only when all three axes are frozen; with one or two, the
        // angular factor alone limits the turning.
        if ((b.constraints & frozen_rotation) == frozen_rotation) xf.setRotation(bt(b.held_rotation));
        if ((b.constraints & frozen_position) || (b.constraints & frozen_rotation) == frozen_rotation) rigid.setWorldTransform(xf);
        const glm::vec3 p = gl(xf.getOrigin());
        // Tested on its own because a NaN height compares false with the fall limit and would slip
        // through.
        const bool nan = !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        if (nan || p.y < PhysicsWorld::fall_limit) {
            // Only noted here, as the world is still locked. Skipping the rest leaves the entity
            // at its last good pose and keeps it out of stepped_.
            fallen_.emplace_back(&body->entity());
            fell_nan_.push_back(nan);
            continue;
        }
        Transform& t = body->transform();
        // The pose the step started from: as the last sync left it, or where code moved it since.
        const Pose before = b.synced;
        t.set_position(p);
        t.set_rotation(gl(xf.getRotation()));
        // Read back from the transform, not taken from Bullet, because going through a parent can
        // round the values and sync_in compares exactly. Without a parent the local pose is the
        // world pose.
        b.synced = body->entity().parent() ? Pose{t.position(), t.rotation()} : Pose{t.local_position(), t.local_rotation()};
        // Taken after the writes above, so that the next sync_in does not mistake them for a move
        // made in code.
        b.version = chain_version(&body->entity(), nullptr);
        stepped_.push_back({reinterpret_cast<std::uintptr_t>(&body->entity()), before.position, b.synced.position,
                            before.rotation, b.synced.rotation, b.version});
        mirror_velocity(b, *body);
    }
}

// Runs after the reports, whose hooks may have removed an entity or switched it off already; the
// Ref and active_self() checks pass over those.
void PhysicsWorld::Sync::switch_off_fallen() {
    for (std::size_t i = 0; i < fallen_.size(); ++i)
        if (Entity* e = fallen_[i].get(); e && e->active_self()) {
            // The -1000 in the text repeats PhysicsWorld::fall_limit, so the two have to be
            // changed together.
            w_.log.warning("physics: \"" + e->name() + "\" " +
                           (fell_nan_[i] ? "has no valid position any more" : "fell out of the world (below y = -1000)") +
                           ": switched off");
            e->set_active(false);
        }
    fallen_.clear();
    fell_nan_.clear();
}

}  // namespace rb
