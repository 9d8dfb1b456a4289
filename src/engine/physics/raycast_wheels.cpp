/*
 * Puts a Bullet raycast vehicle on a body's rigid body and has the world step it as an action. The
 * constructor finds the body's record, builds the ray caster and the vehicle that points at it,
 * then registers the vehicle in both the record and Bullet's world. Each step casts the wheels'
 * rays and applies their forces: drive and set_grip leave inputs for it, contact and the pose
 * methods read its results. The rigid body is not owned here, so its pointer is used only while
 * Rig::attached holds.
 */
#include "engine/physics/raycast_wheels.h"

#include <string>

#include "engine/log.h"
#include "engine/physics/physics_world_impl.h"
#include "engine/physics/ray_test.h"

namespace rb {

using namespace physics;

namespace {

// The wheels' rays: the closest solid object that is not part of the vehicle's own body.
// (Bullet's own raycaster sees only rigid bodies, and static ground here is not one.)
class WheelRaycaster : public btVehicleRaycaster {
public:
    WheelRaycaster(btCollisionWorld& world, const btRigidBody& chassis) : world_(world), chassis_(chassis) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Closest : btCollisionWorld::ClosestRayResultCallback {
            Closest(const btVector3& a, const btVector3& b, int own) : ClosestRayResultCallback(a, b), own_body(own) {}
            // Replaces the base class's test of collision groups and masks, so groups play no part
            // in what a wheel can stand on.
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
                // Compares the index, not the pointer, so separate objects that bear the chassis'
                // index are passed over too.
                return o->getUserIndex2() != own_body;
            }
            int own_body;
        } callback(from, to, chassis_.getUserIndex2());
        ray_test(world_, from, to, callback);
        if (!callback.hasHit()) return nullptr;
        result.m_hitPointInWorld = callback.m_hitPointWorld;
        result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
        result.m_distFraction = callback.m_closestHitFraction;
        return const_cast<btCollisionObject*>(callback.m_collisionObject);
    }

private:
    btCollisionWorld& world_;
    const btRigidBody& chassis_;
};

WheelPose pose_of(const btTransform& xf) { return {gl(xf.getOrigin()), gl(xf.getRotation())}; }

}  // namespace

struct RaycastWheels::Rig final : BodyAction {
    PhysicsWorld::Impl& world;
    btRigidBody* chassis = nullptr;
    bool attached = false;  // in the world with its chassis
    // Declared before the vehicle so that it is destroyed after it: the vehicle keeps a bare
    // pointer to it.
    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;

    explicit Rig(PhysicsWorld::Impl& w) : world(w) {}
    ~Rig() {
        if (attached) detach();
    }
    void body_left() override { attached = false; }

    // Finds the record by the vehicle's address, as no slot is kept, and takes the action out of
    // Bullet's world too. A vehicle freed while still listed would be stepped through a dangling
    // pointer.
    void detach() {
        for (BodyRec& b : world.bodies) {
            const auto it = std::find_if(b.actions.begin(), b.actions.end(), [&](const auto& a) { return a.first == vehicle.get(); });
            if (it == b.actions.end()) continue;
            b.actions.erase(it);
            world.world.removeAction(vehicle.get());
            return;
        }
    }
    // Dereferences the vehicle, so callers test attached first. With 4 wheels, 0 to 3 pass; -1 and
    // 4 are logged and refused.
    bool wheel_ok(int wheel) const {
        if (wheel >= 0 && wheel < vehicle->getNumWheels()) return true;
        world.log.warning("physics: no wheel " + std::to_string(wheel) + " of " + std::to_string(vehicle->getNumWheels()));
        return false;
    }
};

RaycastWheels::RaycastWheels(PhysicsWorld& world, const Body& body, const WheelTuning& tuning, const std::vector<WheelSpec>& wheels)
    : rig_(std::make_unique<Rig>(*world.impl_)) {
    PhysicsWorld::Impl& w = *world.impl_;
    // Returning here or just below leaves the vehicle null and attached false, so count() gives 0
    // and drive does nothing.
    if (w.refuse("making a vehicle's wheels")) return;
    BodyRec* record = w.membership.record_of(body);
    if (!record) return;
    Rig& rig = *rig_;
    rig.chassis = record->rigid.get();
    rig.raycaster = std::make_unique<WheelRaycaster>(w.world, *rig.chassis);
    btRaycastVehicle::btVehicleTuning bullet_tuning;
    bullet_tuning.m_suspensionStiffness = tuning.stiffness;
    bullet_tuning.m_suspensionCompression = tuning.compression;
    bullet_tuning.m_suspensionDamping = tuning.damping;
    bullet_tuning.m_frictionSlip = tuning.friction_slip;
    // Bullet takes this one in centimetres: 0.3 m becomes 30.
    bullet_tuning.m_maxSuspensionTravelCm = tuning.max_travel * 100.0f;
    bullet_tuning.m_maxSuspensionForce = tuning.max_force;
    rig.vehicle = std::make_unique<btRaycastVehicle>(bullet_tuning, rig.chassis, rig.raycaster.get());
    rig.vehicle->setCoordinateSystem(0, 1, 2);
    for (const WheelSpec& spec : wheels) {
        // The reference points into Bullet's own wheel array, which may move as it grows, so it is
        // good only until the next addWheel.
        btWheelInfo& wheel = rig.vehicle->addWheel(bt(spec.point), btVector3(0, -1, 0), btVector3(-1, 0, 0), spec.rest_length,
                                                   spec.radius, bullet_tuning, spec.steers);
        wheel.m_rollInfluence = spec.roll_influence;
        // Bullet leaves a new wheel's ray result unset until its first step casts the ray:
        // until then it touches nothing, at rest, with full grip.
        wheel.m_raycastInfo.m_groundObject = nullptr;
        wheel.m_raycastInfo.m_isInContact = false;
        wheel.m_raycastInfo.m_suspensionLength = spec.rest_length;
        wheel.m_wheelsSuspensionForce = 0;
        wheel.m_skidInfo = 1;
    }
    rig.chassis->setActivationState(DISABLE_DEACTIVATION);
    if (BodyRec* b = w.membership.record_of(body)) {
        b->actions.emplace_back(rig.vehicle.get(), &rig);
        w.world.addAction(rig.vehicle.get());
        rig.attached = true;
    }
}

RaycastWheels::~RaycastWheels() = default;

bool RaycastWheels::attached() const { return rig_->attached; }

int RaycastWheels::count() const { return rig_->vehicle ? rig_->vehicle->getNumWheels() : 0; }

void RaycastWheels::drive(int wheel, float engine_force, float brake, float steering) {
    if (!rig_->attached || rig_->world.refuse("driving a vehicle's wheels") || !rig_->wheel_ok(wheel)) return;
    btRaycastVehicle& v = *rig_->vehicle;
    v.applyEngineForce(engine_force, wheel);
    v.setBrake(brake, wheel);
    // The flag holds the spec's steers, not the wheel's place: a rear wheel with it set turns as
    // well.
    if (v.getWheelInfo(wheel).m_bIsFrontWheel) v.setSteeringValue(steering, wheel);
}

void RaycastWheels::set_grip(int wheel, float friction_slip) {
    if (!rig_->attached || rig_->world.refuse("setting a wheel's grip") || !rig_->wheel_ok(wheel)) return;
    rig_->vehicle->getWheelInfo(wheel).m_frictionSlip = friction_slip;
}

WheelContact RaycastWheels::contact(int wheel) const {
    if (!rig_->attached || !rig_->wheel_ok(wheel)) return {};
    const btWheelInfo& w = rig_->vehicle->getWheelInfo(wheel);
    WheelContact c;
    // Placing a wheel's model clears its contact flag (updateWheelTransform); the ground it met
    // stays until the next step's ray.
    c.touching = w.m_raycastInfo.m_groundObject != nullptr;
    if (!c.touching) return c;
    // The ray is rest length plus radius long. With 0.3 and 0.4, a hit at fraction 0.9 lies 0.63 m
    // down; less the radius, the spring is 0.23 m long, so compression is 0.07.
    c.compression = w.getSuspensionRestLength() - w.m_raycastInfo.m_suspensionLength;
    c.load = w.m_wheelsSuspensionForce;
    c.grip = w.m_skidInfo;
    return c;
}

float RaycastWheels::forward_speed() const {
    if (!rig_->attached) return 0.0f;
    const btRigidBody& chassis = *rig_->chassis;
    const glm::vec3 velocity = gl(chassis.getLinearVelocity());
    // Column 2 is the chassis' +z in world space, so reversing gives a negative speed. Turned to
    // face world +x, a velocity of (3, 0, 4) gives 3: the sideways 4 drops out.
    return velocity == glm::vec3(0.0f) ? 0.0f : glm::dot(velocity, gl(chassis.getWorldTransform().getBasis().getColumn(2)));
}

void RaycastWheels::wake() {
    if (rig_->attached) rig_->chassis->activate(true);
}

WheelPose RaycastWheels::world_pose(int wheel) {
    if (!rig_->attached || !rig_->wheel_ok(wheel)) return {};
    // False places the wheel from the rigid body's own pose, not the interpolated one of its
    // motion state.
    rig_->vehicle->updateWheelTransform(wheel, false);
    return pose_of(rig_->vehicle->getWheelInfo(wheel).m_worldTransform);
}

WheelPose RaycastWheels::chassis_pose(int wheel) {
    if (!rig_->attached || !rig_->wheel_ok(wheel)) return {};
    rig_->vehicle->updateWheelTransform(wheel, false);
    // The inverse cancels the chassis' pose: an unrotated chassis at (10, 0, 0) with a wheel at
    // (11, 0, 1) gives (1, 0, 1).
    return pose_of(rig_->chassis->getWorldTransform().inverse() * rig_->vehicle->getWheelInfo(wheel).m_worldTransform);
}

}  // namespace rb
