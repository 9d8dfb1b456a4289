// The pairs of colliders touching or overlapping after each step, and the reports of their
// changes: enter, stay and exit, run in order after the step.

#include <algorithm>

#include "engine/physics/physics_world_impl.h"

namespace rb {

using namespace physics;

namespace {

// A manifold point this close (or closer) counts as touching [m].
constexpr btScalar touching_distance = 0.005f;

}  // namespace

// The points of one manifold all belong to one pair of colliders (a compound's parts each get
// manifolds of their own).
void PhysicsWorld::Contacts::gather() {
    now_.clear();
    const int n = w_.dispatcher.getNumManifolds();
    for (int m = 0; m < n; ++m) {
        const btPersistentManifold* manifold = w_.dispatcher.getManifoldByIndexInternal(m);
        const int points = manifold->getNumContacts();
        int k = 0;
        while (k < points && manifold->getContactPoint(k).getDistance() > touching_distance) ++k;
        if (k == points) continue;
        const btManifoldPoint& point = manifold->getContactPoint(k);
        const int s0 = w_.collider_slot(manifold->getBody0(), point.m_index0);
        const int s1 = w_.collider_slot(manifold->getBody1(), point.m_index1);
        if (s0 < 0 || s1 < 0 || s0 == s1) continue;
        const ColliderRec& r0 = w_.colliders[static_cast<std::size_t>(s0)];
        const ColliderRec& r1 = w_.colliders[static_cast<std::size_t>(s1)];
        if (!r0.live || !r1.live) continue;
        const bool trigger = r0.trigger || r1.trigger;
        if (r0.serial < r1.serial) now_.push_back({r0.serial, r1.serial, s0, s1, trigger, false, false});
        else now_.push_back({r1.serial, r0.serial, s1, s0, trigger, false, false});
    }
    // Bullet keeps its manifolds in the same order while nothing starts or stops touching:
    // then the pairs are the last step's, already sorted.
    const bool same = now_.size() == seen_.size() &&
                      std::equal(now_.begin(), now_.end(), seen_.begin(), [](const Pair& x, const Pair& y) { return x == y; });
    if (same) {
        now_ = pairs_;
        return;
    }
    seen_ = now_;
    std::sort(now_.begin(), now_.end());
    now_.erase(std::unique(now_.begin(), now_.end()), now_.end());
}

void PhysicsWorld::Contacts::queue(Kind kind, Collider& self, Collider& other) {
    Report r{kind, &self, &other, nullptr};
    if (const ColliderRec* rec = self.slot_ >= 0 ? &w_.colliders[static_cast<std::size_t>(self.slot_)] : nullptr; rec && rec->body >= 0)
        if (const Body* b = w_.bodies[static_cast<std::size_t>(rec->body)].body.get(); b && &b->entity() != &self.entity())
            r.body_entity = &b->entity();
    reports_.push_back(r);
}

void PhysicsWorld::Contacts::queue_pair(Kind kind, const Pair& p) {
    const ColliderRec& ra = w_.colliders[static_cast<std::size_t>(p.slot_a)];
    const ColliderRec& rb = w_.colliders[static_cast<std::size_t>(p.slot_b)];
    if (ra.serial != p.a || rb.serial != p.b) return;
    Collider* a = ra.collider.get();
    Collider* b = rb.collider.get();
    if (!a || !b) return;
    queue(kind, *a, *b);
    queue(kind, *b, *a);
}

// The step's reports, from the difference between the pairs before and after it.
void PhysicsWorld::Contacts::report() {
    std::size_t i = 0, j = 0;
    while (i < pairs_.size() || j < now_.size()) {
        if (j == now_.size() || (i < pairs_.size() && pairs_[i] < now_[j])) {
            if (pairs_[i].trigger) queue_pair(Kind::trigger_exit, pairs_[i]);
            ++i;
        } else if (i == pairs_.size() || now_[j] < pairs_[i]) {
            queue_pair(now_[j].trigger ? Kind::trigger_enter : Kind::collision_enter, now_[j]);
            ++j;
        } else {
            now_[j].told_a = now_[j].told_b = true;
            if (now_[j].trigger) queue_pair(Kind::trigger_stay, now_[j]);
            ++i;
            ++j;
        }
    }
    pairs_.swap(now_);
    dispatch();
}

void PhysicsWorld::Contacts::leave_pairs(std::uint64_t serial, Collider& gone) {
    bool any = false;
    for (const Pair& p : pairs_) {
        if (p.a != serial && p.b != serial) continue;
        any = true;
        const bool gone_is_a = p.a == serial;
        const ColliderRec& o = w_.colliders[static_cast<std::size_t>(gone_is_a ? p.slot_b : p.slot_a)];
        if (!o.live || o.serial != (gone_is_a ? p.b : p.a)) continue;
        // A body asleep on what went must not stay floating where it was.
        if (o.body >= 0 && w_.bodies[static_cast<std::size_t>(o.body)].live) w_.bodies[static_cast<std::size_t>(o.body)].rigid->activate(true);
        if (!p.trigger || !(gone_is_a ? p.told_b : p.told_a)) continue;
        if (Collider* other = o.collider.get()) queue(Kind::trigger_exit, *other, gone);
    }
    if (any) std::erase_if(pairs_, [serial](const Pair& p) { return p.a == serial || p.b == serial; });
}

void PhysicsWorld::Contacts::dispatch_queued() {
    if (!dispatching_ && holds_ == 0 && !reports_.empty()) dispatch();
}

void PhysicsWorld::Contacts::run(Kind kind, Component& receiver, Collider& other) {
    switch (kind) {
        case Kind::collision_enter: receiver.collision_enter(other); break;
        case Kind::trigger_enter: receiver.trigger_enter(other); break;
        case Kind::trigger_stay: receiver.trigger_stay(other); break;
        case Kind::trigger_exit: receiver.trigger_exit(other); break;
    }
}

// `self` hears of its pair with `other` now: leaving later tells it of the end.
void PhysicsWorld::Contacts::mark_told(const Collider& self, const Collider& other) {
    const std::uint64_t a = std::min(self.serial(), other.serial());
    const std::uint64_t b = std::max(self.serial(), other.serial());
    const auto it = std::lower_bound(pairs_.begin(), pairs_.end(), Pair{a, b, 0, 0, false});
    if (it == pairs_.end() || it->a != a || it->b != b) return;
    (self.serial() == a ? it->told_a : it->told_b) = true;
}

// Runs the queued reports in order. Hooks may switch things off or remove them: a report runs
// only while its collider is in the world, and its other side is still in the world (or, for
// an exit, still exists). Reports queued by hooks run in the same pass.
void PhysicsWorld::Contacts::dispatch() {
    dispatching_ = true;
    for (std::size_t i = 0; i < reports_.size(); ++i) {
        const Report r = reports_[i];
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
    reports_.clear();
    dispatching_ = false;
}

}  // namespace rb
