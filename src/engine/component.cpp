/*
 * Holds the empty default hooks and the switching and timing shared by components. set_enabled()
 * updates the flags, delivers on_enable or on_disable in pairs, and recomputes runs_. Sequences
 * and delayed calls are stored on the component, which is then listed with the scenes; run_timed()
 * later works through both and tells whether anything is still pending.
 */
#include "engine/component.h"

#include <utility>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/scenes.h"

namespace rb {

Component::~Component() = default;

void Component::wake() {}
void Component::on_enable() {}
void Component::start() {}
void Component::physics_step() {}
void Component::update() {}
void Component::late_update() {}
void Component::gui() {}
void Component::on_disable() {}
void Component::on_destroy() {}
void Component::collision_enter(Collider&) {}
void Component::trigger_enter(Collider&) {}
void Component::trigger_stay(Collider&) {}
void Component::trigger_exit(Collider&) {}

Transform& Component::transform() const { return entity_->transform(); }

Game& Component::game() const { return entity_->game(); }

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (Scenes* scenes = entity_ ? entity_->scenes() : nullptr; scenes && !started_) scenes->unstarted_switched();
    entity_->enabled_changed(*this);
    if (woke_ && !destroyed_ && entity_->active_in_scene()) {
        if (enabled && !enable_delivered_) {
            // Set before the hook runs, so if on_enable() switches the component off again, the
            // nested call sees it as delivered and sends the matching on_disable().
            enable_delivered_ = true;
            on_enable();
        } else if (!enabled && enable_delivered_) {
            enable_delivered_ = false;
            on_disable();
        }
    }
    refresh_runs();
}

void Component::refresh_runs() { runs_ = started_ && enabled_ && !destroyed_ && entity_->active_in_scene(); }

void Component::start_sequence(Sequence sequence) {
    // A sequence on an entity that is switched off would otherwise wait there and come back to
    // life when the entity is switched on, although switching off ends sequences.
    if (sequence.done() || destroyed_ || !entity_->active_in_scene()) return;
    Scenes& scenes = *entity_->scenes();
    sequence.begin(game().clock().time(), scenes.frame_number());
    // A sequence that ended without waiting needs no storage or listing.
    if (sequence.done()) return;
    sequences_.push_back(std::move(sequence));
    scenes.list_timed(*this);
}

namespace {
// The due time of the delayed call running now (any component's), for chains that count from it.
double running_due = 0.0;
bool in_delayed_call = false;
}  // namespace

void Component::add_delayed(float seconds, void (*call)(Component&)) {
    if (destroyed_ || !entity_->scenes()) return;
    delayed_.push_back({game().clock().time() + seconds, call});
    entity_->scenes()->list_timed(*this);
}

void Component::call_later_with(float seconds, void (*function)(Component&)) {
    if (destroyed_ || !entity_->scenes()) return;
    // A call due at 1.00 but run at 1.05 that asks for 0.02 more gets 1.02, not 1.07. That is
    // already past, so the loop in run_timed() runs it in the same pass.
    const double from = in_delayed_call ? running_due : game().clock().time();
    delayed_.push_back({from + seconds, function});
    entity_->scenes()->list_timed(*this);
}

bool Component::run_timed(double now, std::uint64_t frame) {
    // Sequences stop with their entity; delayed calls go on while it is switched off.
    if (entity_->active_in_scene()) {
        for (std::size_t i = 0; i < sequences_.size(); ++i) {
            sequences_[i].resume_if_due(now, frame);
            // The resumed sequence may have removed this component, so nothing more of it may run.
            if (destroyed_) return false;
        }
    }
    std::erase_if(sequences_, [](const Sequence& s) { return s.done(); });
    for (std::size_t i = 0; i < delayed_.size();) {
        if (delayed_[i].due > now) {
            ++i;
            continue;
        }
        void (*call)(Component&) = delayed_[i].call;
        const double due = delayed_[i].due;
        // Taken out before it runs, because the call may add to delayed_. The index stays, as the
        // next entry has moved into this place. Due calls therefore run in the order they were
        // added, not by due time.
        delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(i));
        // The outer values are put back afterwards, so a nested run does not change what the outer
        // call counts from.
        const double outer_due = std::exchange(running_due, due);
        const bool outer_in_call = std::exchange(in_delayed_call, true);
        call(*this);
        running_due = outer_due;
        in_delayed_call = outer_in_call;
        if (destroyed_) return false;
    }
    return !sequences_.empty() || !delayed_.empty();
}

}  // namespace rb
