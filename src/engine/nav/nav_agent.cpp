#include "engine/nav/nav_agent.h"

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/nav/navigation.h"

namespace rb {

NavAgent::~NavAgent() { unregister(); }

void NavAgent::unregister() {
    if (nav_) nav_->remove(*this);
}

void NavAgent::wake() {
    if (!nav_) game().navigation().add(*this);
}

void NavAgent::on_enable() { warned_disabled_ = false; }

void NavAgent::on_disable() {
    if (nav_) nav_->leave_crowd(*this);
}

void NavAgent::on_destroy() { unregister(); }

void NavAgent::set_destination(const glm::vec3& point) {
    if (!nav_ || !enabled() || !entity().active_in_scene()) {
        // Kept: the agent heads there once it is enabled (or its entity switched on) again. One
        // that never woke (its entity was never on) reaches the navigation through its scene.
        Navigation* nav = nav_ ? nav_ : entity().scenes() ? &game().navigation() : nullptr;
        if (!warned_disabled_ && nav) nav->warn(*this, "is disabled: it does not move until enabled");
        warned_disabled_ = true;
        destination_ = seen_destination_ = point;
        has_destination_ = true;
        target_pending_ = true;
        arrived_ = false;
        return;
    }
    if (crowd_index_ < 0 && !nav_->place(*this)) {
        if (!warned_off_mesh_)
            nav_->warn(*this, nav_->has_mesh() ? "is not on the navigation mesh: its destination is unchanged"
                                               : "has no navigation mesh in this scene: its destination is unchanged");
        warned_off_mesh_ = true;
        return;
    }
    // The same point again while on the way (a chase whose target stands still): nothing new.
    // After arriving it is routed again only if pushed off (see the navigation step).
    if (has_destination_ && point == destination_ && (routed_ || target_pending_)) return;
    destination_ = seen_destination_ = point;
    has_destination_ = true;
    target_pending_ = true;
    arrived_ = false;
}

void NavAgent::describe(Describe<NavAgent>& d) {
    d.field<&NavAgent::speed>("speed");
    d.field<&NavAgent::acceleration>("acceleration");
    d.field<&NavAgent::angular_speed>("angular_speed");
    d.field<&NavAgent::stopping_distance>("stopping_distance");
    d.field<&NavAgent::radius>("radius");
    d.field<&NavAgent::height>("height");
    d.field<&NavAgent::destination_>("destination");
    d.field<&NavAgent::stopped>("stopped");
}

}  // namespace rb
