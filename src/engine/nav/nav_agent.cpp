#include "engine/nav/nav_agent.h"

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/invariant.h"
#include "engine/nav/nav_agent_record.h"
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

glm::vec3 NavAgent::velocity() const { return record_ ? record_->velocity : glm::vec3(0.0f); }

void NavAgent::set_destination(const glm::vec3& point) {
    if (!nav_ || !enabled() || !entity().active_in_scene()) {
        // Kept: the agent heads there once it is enabled (or its entity switched on) again. One
        // that never woke (its entity was never on) reaches the navigation through its scene.
        Navigation* nav = nav_ ? nav_ : entity().scenes() ? &game().navigation() : nullptr;
        if (!warned_disabled_ && nav) nav->warn(*this, "is disabled: it does not move until enabled");
        warned_disabled_ = true;
        destination_ = point;
        if (record_) record_->taken = point;
        transition(Event::destination_given);
        return;
    }
    if (!on_mesh() && !nav_->place(*this)) {
        if (!record_->warned_off_mesh)
            nav_->warn(*this, nav_->has_mesh() ? "is not on the navigation mesh: its destination is unchanged"
                                               : "has no navigation mesh in this scene: its destination is unchanged");
        record_->warned_off_mesh = true;
        return;
    }
    // The same point again while on the way (a chase whose target stands still), or while held
    // with it still to reach: nothing new. After arriving it is routed again only if pushed off
    // (see the navigation step).
    const bool on_the_way = state_ == State::routing || state_ == State::moving || state_ == State::retargeting ||
                            (state_ == State::held && goal_open_);
    if (on_the_way && point == destination_) return;
    destination_ = record_->taken = point;
    transition(Event::destination_given);
}

void NavAgent::transition(Event what) {
    // Off the crowd and while held, what the agent still has to reach is goal_open_ alone: it
    // decides where the agent goes once placed or let go.
    const State open_or_idle = goal_open_ ? State::routing : State::idle;
    switch (what) {
        case Event::destination_given:
            goal_open_ = true;
            if (state_ == State::moving || state_ == State::retargeting) state_ = State::retargeting;
            else if (state_ == State::idle || state_ == State::arrived || state_ == State::routing) state_ = State::routing;
            return;  // off the crowd or held it stays so, the destination kept for later
        case Event::left_crowd:
            state_ = State::unplaced;
            return;
        case Event::not_placed:
            RB_INVARIANT(!on_mesh(), "an agent is placed only from off the crowd");
            state_ = State::off_mesh;
            return;
        case Event::placed:
            RB_INVARIANT(!on_mesh(), "an agent is placed only from off the crowd");
            state_ = open_or_idle;
            return;
        case Event::stopped:
            RB_INVARIANT(on_mesh() && state_ != State::held, "an agent is held from the crowd, once");
            state_ = State::held;
            return;
        case Event::went_on:
            RB_INVARIANT(state_ == State::held, "only a held agent goes on");
            state_ = open_or_idle;
            return;
        case Event::already_there:
            RB_INVARIANT(state_ == State::routing, "an agent arrives without a search only while routing");
            goal_open_ = false;
            state_ = State::arrived;
            return;
        case Event::routed:
            RB_INVARIANT(state_ == State::routing || state_ == State::retargeting, "a destination is routed while waiting");
            state_ = State::moving;
            return;
        case Event::not_routed:
            // A new destination that fails leaves a walking agent on its old way.
            RB_INVARIANT(state_ == State::routing || state_ == State::retargeting, "a destination is routed while waiting");
            state_ = state_ == State::retargeting ? State::moving : State::idle;
            return;
        case Event::reached:
            RB_INVARIANT(state_ == State::moving, "an agent reaches its destination while moving");
            goal_open_ = false;
            state_ = State::arrived;
            return;
    }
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
