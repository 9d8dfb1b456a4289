#pragma once
// The physics world's own records of its bodies and colliders, and the conversions between the
// engine's values and Bullet's. Inside the physics layer only: no header outside it includes
// this one.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/entity.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/ref.h"

namespace rb::physics {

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

inline int mask_of(int group) {
    switch (group) {
        case group_static: return group_dynamic | group_body_trigger;
        case group_kinematic: return group_dynamic | group_static_trigger | group_body_trigger;
        case group_static_trigger: return group_dynamic | group_kinematic | group_body_trigger;
        default: return group_all;
    }
}

inline btVector3 bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec3 gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat gl(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    friend bool operator==(const Pose&, const Pose&) = default;
};

inline btTransform bt(const Pose& p) { return btTransform(bt(p.rotation), bt(p.position)); }

inline Pose relative(const Pose& parent, const Pose& child) {
    const glm::quat inv = glm::inverse(parent.rotation);
    return {inv * (child.position - parent.position), glm::normalize(inv * child.rotation)};
}

inline bool is_descendant(const Entity* e, const Entity* ancestor) {
    for (; e; e = e->parent())
        if (e == ancestor) return true;
    return false;
}

// The largest transform version from `e` up to `stop` (excluded; null: the top): the pose of `e`
// relative to `stop` has not changed while this has not.
inline std::uint64_t chain_version(const Entity* e, const Entity* stop) {
    std::uint64_t v = 0;
    for (; e && e != stop; e = e->parent()) v = std::max(v, e->transform().version());
    return v;
}

template <class Visit>
void visit_tree(Entity& entity, const Visit& visit) {
    visit(entity);
    for (std::size_t i = 0; i < entity.child_count(); ++i) visit_tree(*entity.child(i), visit);
}

// Something stepping with a body's rigid body (its wheels) that must let go when the body leaves.
class BodyAction {
public:
    // The rigid body is about to go; the action is already out of the world.
    virtual void body_left() = 0;

protected:
    ~BodyAction() = default;
};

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
    // The component's fields as applied to the rigid body (a write of them tells what changed).
    std::int32_t constraints = 0;
    bool use_gravity = true;
    float mass = 1.0f, drag = 0.0f, angular_drag = 0.0f;
    glm::vec3 held_position{0.0f};
    glm::quat held_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<std::pair<btActionInterface*, BodyAction*>> actions;
};

}  // namespace rb::physics
