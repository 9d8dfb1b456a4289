#include "kits/vehicle/vehicle.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/body.h"
#include "engine/physics/bullet_access.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/ray_test.h"

namespace rb {

namespace {

btVector3 bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
glm::quat gl(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Below this forward speed [m/s] a negative "Vertical" reverses instead of braking.
constexpr float reverse_below = 0.5f;

// The wheels' rays: the closest solid object that is not part of the vehicle's own body.
// (Bullet's own raycaster sees only rigid bodies, and static ground here is not one.)
class WheelRaycaster : public btVehicleRaycaster {
public:
    WheelRaycaster(btCollisionWorld& world, const btRigidBody& chassis) : world_(world), chassis_(chassis) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Closest : btCollisionWorld::ClosestRayResultCallback {
            Closest(const btVector3& a, const btVector3& b, int own) : ClosestRayResultCallback(a, b), own_body(own) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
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

bool has_solid_collider(const Entity& e) {
    for (const auto& c : e.components())
        if (const auto* collider = dynamic_cast<const Collider*>(c.get()); collider && !collider->trigger) return true;
    for (const auto& child : e.children())
        if (has_solid_collider(*child)) return true;
    return false;
}

}  // namespace

struct Vehicle::Rig final : BodyAction {
    PhysicsWorld* physics = nullptr;
    btRigidBody* chassis = nullptr;
    bool attached = false;  // in the world with its chassis
    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;

    void body_left() override { attached = false; }
    ~Rig() {
        if (attached) detach_action(*physics, *vehicle);
    }
};

Vehicle::Vehicle() = default;

Vehicle::~Vehicle() { release_rig(); }

bool Vehicle::takes_input() const {
    // A controls entity that was named and has since been removed gives no input either.
    if (controls.handle().generation == 0) return true;
    const Entity* c = controls.get();
    return c && c->active_in_scene();
}

float Vehicle::forward_speed() const {
    if (const Body* body = entity().get_component<Body>()) return body->local_velocity().z;
    return 0.0f;
}

void Vehicle::release_rig() { rig_.reset(); }

// The Bullet vehicle on the body's current rigid body: made again when the body left the world
// and came back (it is a new rigid body then).
bool Vehicle::ensure_rig() {
    Body* body = entity().get_component<Body>();
    btRigidBody* chassis = body ? bullet_body(game().physics(), *body) : nullptr;
    if (!chassis) {
        release_rig();
        return false;
    }
    if (rig_ && rig_->attached && rig_->chassis == chassis) return true;
    release_rig();
    rig_ = std::make_unique<Rig>();
    rig_->physics = &game().physics();
    rig_->chassis = chassis;
    rig_->raycaster = std::make_unique<WheelRaycaster>(bullet_world(game().physics()), *chassis);
    btRaycastVehicle::btVehicleTuning tuning;
    // Per unit of chassis mass: with n wheels on the ground each carries 1/n of the weight,
    // which compresses its spring by g / (n * stiffness), 0.12 m on four wheels.
    tuning.m_suspensionStiffness = 20.0f;
    tuning.m_suspensionCompression = 2.7f;
    tuning.m_suspensionDamping = 4.5f;
    tuning.m_frictionSlip = 4.0f;
    tuning.m_maxSuspensionTravelCm = suspension_length * 100.0f;
    tuning.m_maxSuspensionForce = std::max(1.0f, body->mass) * 9.81f * 4.0f;
    rig_->vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, rig_->raycaster.get());
    rig_->vehicle->setCoordinateSystem(0, 1, 2);
    // suspension_length is a spring's length at rest under the vehicle's weight: unloaded it is
    // longer by that sag, so a vehicle stands at the height its wheels were placed for.
    const float sag = wheels.empty() ? 0.0f
                                     : -PhysicsWorld::gravity / (static_cast<float>(wheels.size()) * tuning.m_suspensionStiffness);
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        btWheelInfo& wheel = rig_->vehicle->addWheel(bt(wheels[i]), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                       suspension_length + sag, wheel_radius, tuning, i < 2);
        wheel.m_rollInfluence = 0.1f;
    }
    chassis->setActivationState(DISABLE_DEACTIVATION);
    attach_action(game().physics(), *body, *rig_->vehicle, *rig_);
    rig_->attached = true;
    return true;
}

// Before each physics step: the controls become motor, brake and steering for that step.
void Vehicle::physics_step() {
    if (!ensure_rig() || wheels.empty()) return;
    btRaycastVehicle& v = *rig_->vehicle;
    const bool input = takes_input();
    const float throttle = input ? std::clamp(game().input().axis("Vertical"), -1.0f, 1.0f) : 0.0f;
    const float steer = input ? std::clamp(game().input().axis("Horizontal"), -1.0f, 1.0f) : 0.0f;
    const float speed = gl(rig_->chassis->getLinearVelocity()) == glm::vec3(0.0f)
                            ? 0.0f
                            : glm::dot(gl(rig_->chassis->getLinearVelocity()),
                                       gl(rig_->chassis->getWorldTransform().getBasis().getColumn(2)));
    float engine = 0.0f;
    float brake = 0.0f;
    if (throttle > 0.0f) {
        if (speed < max_speed) engine = motor_force * throttle;
    } else if (throttle < 0.0f) {
        if (speed > reverse_below) brake = brake_force * -throttle;
        else if (-speed < max_speed) engine = motor_force * throttle;
    }
    const int n = v.getNumWheels();
    // Bullet's brake is the largest impulse a wheel's rolling friction may take in one step.
    const float brake_impulse = brake * Clock::fixed_step / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        v.applyEngineForce(engine / static_cast<float>(n), i);
        v.setBrake(brake_impulse, i);
        if (i < 2) v.setSteeringValue(glm::radians(max_steer * steer), i);
    }
    if (engine != 0.0f || brake != 0.0f) rig_->chassis->activate(true);
}

void Vehicle::late_update() {
    if (!rig_ || !rig_->attached) return;
    btRaycastVehicle& v = *rig_->vehicle;
    const int n = std::min(v.getNumWheels(), static_cast<int>(wheel_models.size()));
    // Models under the vehicle's own entity (unscaled, as the chassis is) are placed in its local
    // space straight from the chassis: no world matrix to invert per wheel.
    bool unscaled = true;
    for (const Entity* e = &entity(); e && unscaled; e = e->parent()) unscaled = e->transform().local_scale() == glm::vec3(1.0f);
    const btTransform to_chassis = rig_->chassis->getWorldTransform().inverse();
    for (int i = 0; i < n; ++i) {
        Entity* model = wheel_models[static_cast<std::size_t>(i)].get();
        if (!model) continue;
        v.updateWheelTransform(i, false);
        const btTransform& xf = v.getWheelInfo(i).m_worldTransform;
        if (unscaled && model->parent() == &entity()) {
            const btTransform local = to_chassis * xf;
            model->transform().set_local_position(gl(local.getOrigin()));
            model->transform().set_local_rotation(gl(local.getRotation()));
        } else {
            model->transform().set_position(gl(xf.getOrigin()));
            model->transform().set_rotation(gl(xf.getRotation()));
        }
    }
}

void Vehicle::on_disable() { release_rig(); }

void Vehicle::on_destroy() { release_rig(); }

void Vehicle::check(SceneCheck& report) const {
    if (!(wheel_radius > 0.0f)) report.error("/wheel_radius", "a Vehicle needs a wheel_radius above 0");
    if (!(suspension_length > 0.0f)) report.error("/suspension_length", "a Vehicle needs a suspension_length above 0");
    if (!(motor_force >= 0.0f)) report.error("/motor_force", "motor_force cannot be negative");
    if (!(brake_force >= 0.0f)) report.error("/brake_force", "brake_force cannot be negative");
    if (!entity().get_component<Body>()) report.error("", "a Vehicle needs a Body on its entity");
    else if (!has_solid_collider(entity())) report.error("", "a Vehicle needs a solid collider for its chassis");
    if (wheel_models.size() > wheels.size())
        report.error("/wheel_models", "there are more wheel models than wheels");
}

void Vehicle::describe(Describe<Vehicle>& d) {
    d.field<&Vehicle::motor_force>("motor_force");
    d.field<&Vehicle::brake_force>("brake_force");
    d.field<&Vehicle::max_steer>("max_steer");
    d.field<&Vehicle::max_speed>("max_speed");
    d.field<&Vehicle::wheel_radius>("wheel_radius");
    d.field<&Vehicle::suspension_length>("suspension_length");
    d.field<&Vehicle::wheels>("wheels");
    d.field<&Vehicle::wheel_models>("wheel_models");
    d.field<&Vehicle::controls>("controls");
}

}  // namespace rb
