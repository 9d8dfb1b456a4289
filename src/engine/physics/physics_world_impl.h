#pragma once
// Inside the physics world: what its jobs share (Bullet's world, the records of bodies and
// colliders by slot) and the jobs, each a class of its own file:
//  - Membership (physics_membership.cpp): records made and freed as components join and leave;
//  - Shapes (physics_shapes.cpp): Bullet shapes from the colliders' fields, a body's compound;
//  - Sync (physics_sync.cpp): a body's fields written through to its rigid body, entities'
//    poses carried in before a step and out after it;
//  - Contacts (physics_contacts.cpp): the pairs touching after a step, and their reports;
//  - rays (physics_rays.cpp): ray casts and solid triangles.
// Inside the physics layer only.

#include <string_view>
#include <vector>

#include "engine/physics/physics_records.h"
#include "engine/physics/physics_world.h"

namespace rb {

class Log;
class MeshCollider;

class PhysicsWorld::Membership {
public:
    explicit Membership(Impl& world) : w_(world) {}

    static bool wants_world(const Body& b) { return !b.leaving_ && b.enabled() && b.entity().active_in_scene(); }
    static bool wants_world(const Collider& c) { return !c.leaving_ && c.enabled() && c.entity().active_in_scene(); }

    // Switched on: joins at the next flush, in creation order.
    void wait(Body& body) { pending_bodies_.emplace_back(&body); }
    void wait(Collider& collider) { pending_colliders_.emplace_back(&collider); }
    // Puts waiting bodies and colliders into the world.
    void flush();
    void remove_body(Body& body);
    void remove_collider(Collider& collider);
    // Triggers and some meshes ride along with their body as objects of their own.
    void make_rider(int slot, physics::BodyRec& b);
    // The body's record once waiting ones are in; null when it is out of the world.
    physics::BodyRec* record_of(const Body& body);

private:
    void add_body(Body& body);
    void add_collider(Collider& c, int body_slot);

    Impl& w_;
    std::vector<Ref<Body>> pending_bodies_;
    std::vector<Ref<Collider>> pending_colliders_;
};

class PhysicsWorld::Shapes {
public:
    explicit Shapes(Impl& world) : w_(world) {}

    // Where a collider's shape stands: the world pose of a static one, the pose to relate to its
    // body's for a part.
    static physics::Pose collider_pose(const Collider& c);
    static glm::vec3 scale_of(const glm::mat4& m);
    // The collider's Bullet shape at world scale `s` (its triangles or heights with it).
    static void make_shape(physics::ColliderRec& r, const Collider& c, const glm::vec3& s);
    // The body's shape from its solid colliders: the one shape itself when it sits at the body's
    // origin, else a compound.
    void rebuild_shape(physics::BodyRec& b);

private:
    static bool make_field(physics::ColliderRec& r, const MeshCollider& c);

    Impl& w_;
};

class PhysicsWorld::Sync {
public:
    explicit Sync(Impl& world) : w_(world) {}

    // Mass, kind, gravity, damping and constraints from the component's fields.
    void apply_properties(physics::BodyRec& b, const Body& body, bool adding);
    void apply_constraints(physics::BodyRec& b, std::int32_t mask);
    // The component's fields were written: what changed reaches the rigid body now.
    void write_fields(physics::BodyRec& b, Body& body);
    // The body's velocity fields become the rigid body's (unless kinematic), and read back as
    // Bullet holds them.
    void write_velocity(physics::BodyRec& b, Body& body);
    // The rigid body's velocities into the component's fields: one value, read either way.
    static void mirror_velocity(const physics::BodyRec& b, Body& body);

    // Before a step: entities moved in code carry their bodies; static colliders follow theirs.
    void sync_in();
    // After it: entities follow their bodies; bodies fallen out of the world are noted.
    void sync_out();
    // The noted bodies' entities switched off, each with one warning (after the reports).
    void switch_off_fallen();
    // A static collider that arrives or moves is awake for its first step.
    void wake_for_a_step(int slot);
    void sleep_woken();
    const std::vector<SteppedPose>& stepped() const { return stepped_; }

private:
    Impl& w_;
    std::vector<SteppedPose> stepped_;  // what the last sync_out moved
    std::vector<int> waking_;  // static collider slots awake for this step
    std::vector<Ref<Entity>> fallen_;
    std::vector<bool> fell_nan_;
};

class PhysicsWorld::Contacts {
public:
    explicit Contacts(Impl& world) : w_(world) {}

    // The pairs touching or overlapping after a step, then their reports run.
    void gather();
    void report();
    // The collider left the world: its pairs end now, and the other side of an overlap is told.
    void leave_pairs(std::uint64_t serial, Collider& gone);
    // Exits queued by a change outside the report pass are told now; inside it, the pass runs them.
    void dispatch_queued();
    void hold() { ++holds_; }
    void release() {
        if (holds_ > 0) --holds_;
        dispatch_queued();
    }

private:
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

    void queue(Kind kind, Collider& self, Collider& other);
    void queue_pair(Kind kind, const Pair& p);
    static void run(Kind kind, Component& receiver, Collider& other);
    void mark_told(const Collider& self, const Collider& other);
    void dispatch();

    Impl& w_;
    std::vector<Pair> pairs_;  // touching or overlapping after the last step, sorted
    std::vector<Pair> now_;    // gathered after a step
    std::vector<Pair> seen_;   // the last step's pairs in manifold order, before sorting
    std::vector<Report> reports_;
    bool dispatching_ = false;
    int holds_ = 0;
};

struct PhysicsWorld::Impl {
    explicit Impl(Log& log);
    ~Impl();

    // Which collider a Bullet object (and, in a compound, which part of it) stands for; -1 none.
    int collider_slot(const btCollisionObject* o, int part) const;
    // Outside calls while the world steps are refused, with one warning naming the call.
    bool refuse(std::string_view call) const;

    // Keeps pairs the groups exclude, and the parts of one body, from meeting.
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };

    Log& log;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    Filter filter;

    std::vector<physics::ColliderRec> colliders;  // by slot
    std::vector<physics::BodyRec> bodies;
    std::vector<int> free_colliders, free_bodies;
    std::size_t live_bodies = 0, live_colliders = 0;
    bool stepping = false;  // Bullet steps and the world syncs: it takes no outside call

    Membership membership{*this};
    Shapes shapes{*this};
    Sync sync{*this};
    Contacts contacts{*this};
};

}  // namespace rb
