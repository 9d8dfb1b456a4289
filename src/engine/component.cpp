#include "engine/component.h"

#include <utility>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/invariant.h"
#include "engine/scene_changes.h"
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

void Component::attach(Entity& entity, const TypeInfo* type, std::uint8_t hooks, LifecycleKey) {
    RB_INVARIANT(entity_ == nullptr && phase_ == Phase::built, "a component is attached once, before it wakes");
    entity_ = &entity;
    type_ = type;
    hooks_ = hooks;
}

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    SceneChanges::note(phase_ == Phase::started ? SceneChange::component_switched : SceneChange::unstarted_switched);
    entity_->enabled_changed(*this, {});
    transition(Transition::switched, {});
}

void Component::transition(Transition what, LifecycleKey) {
    const bool awake = phase_ == Phase::woken || phase_ == Phase::started;
    switch (what) {
        case Transition::wake:
            RB_INVARIANT(phase_ != Phase::removed && entity_->active_in_scene(),
                         "a component wakes only on an entity active in the scene");
            if (phase_ == Phase::built) {
                phase_ = Phase::woken;
                wake();
            }
            // wake may have switched the entity off or removed it.
            if (enabled_ && !enable_delivered_ && entity_->active_in_scene() && phase_ != Phase::removed) {
                enable_delivered_ = true;
                on_enable();
            }
            break;
        case Transition::switched:
            if (awake && entity_->active_in_scene()) {
                if (enabled_ && !enable_delivered_) {
                    enable_delivered_ = true;
                    on_enable();
                } else if (!enabled_ && enable_delivered_) {
                    enable_delivered_ = false;
                    on_disable();
                }
            }
            break;
        case Transition::entity_off:
            end_sequences();
            if (enable_delivered_) {
                enable_delivered_ = false;
                on_disable();
            }
            break;
        case Transition::start:
            RB_INVARIANT(phase_ == Phase::woken && enabled_ && entity_->active_in_scene(),
                         "a component starts once, woken and enabled on an active entity");
            phase_ = Phase::started;
            refresh_runs();
            start();
            return;
        case Transition::leave:
            if (enable_delivered_) {
                enable_delivered_ = false;
                on_disable();
            }
            break;
        case Transition::remove:
            RB_INVARIANT(phase_ != Phase::removed, "a component is removed once");
            phase_ = Phase::removed;
            refresh_runs();
            end_sequences();
            if (awake) on_destroy();
            return;
    }
    refresh_runs();
}

void Component::refresh_runs() {
    runs_ = phase_ == Phase::started && enabled_ && entity_->active_in_scene();
}

void Component::end_sequences() {
    // They may be the caller (a sequence that switched its own entity off), so the scene set
    // frees their frames at the end of the frame, not here.
    if (Scenes* scenes = entity_->scenes()) scenes->keep_until_frame_end(sequences_, {});
    sequences_.clear();
}

// --- timed sequences and delayed calls ---

namespace {
// The due time of the timed step running now (any component's), for delays that count from it.
double running_due = 0.0;
bool in_timed_step = false;

// Marks a timed step as running for as long as it lives.
class TimedStep {
public:
    explicit TimedStep(double due)
        : outer_due_(std::exchange(running_due, due)), outer_in_step_(std::exchange(in_timed_step, true)) {}
    ~TimedStep() {
        running_due = outer_due_;
        in_timed_step = outer_in_step_;
    }
    TimedStep(const TimedStep&) = delete;
    TimedStep& operator=(const TimedStep&) = delete;

private:
    double outer_due_;
    bool outer_in_step_;
};
}  // namespace

double Component::timed_origin() const { return in_timed_step ? running_due : game().clock().time(); }

void Component::list_timed() {
    if (timed_listed_) return;
    timed_listed_ = true;
    entity_->scenes()->list_timed(*this, {});
}

void Component::start_sequence(Sequence sequence) {
    // A sequence on an entity that is switched off would otherwise wait there and come back to
    // life when the entity is switched on, although switching off ends sequences.
    if (sequence.done() || phase_ == Phase::removed || !entity_->active_in_scene()) return;
    sequence.begin(timed_origin(), entity_->scenes()->frame_number());
    if (sequence.done()) return;
    sequences_.push_back(std::move(sequence));
    list_timed();
}

void Component::call_later(float seconds, void (*function)(Component&)) {
    if (phase_ == Phase::removed || !entity_->scenes()) return;
    delayed_.push_back({timed_origin() + seconds, function, Sequence()});
    list_timed();
}

void Component::call_later(Sequence stages) {
    if (stages.done() || phase_ == Phase::removed || !entity_->scenes()) return;
    stages.begin(timed_origin(), entity_->scenes()->frame_number());
    if (stages.done() || phase_ == Phase::removed) return;
    delayed_.push_back({0.0, nullptr, std::move(stages)});
    list_timed();
}

bool Component::run_timed(double now, std::uint64_t frame, LifecycleKey) {
    // Sequences stop with their entity; delayed calls go on while it is switched off.
    if (phase_ != Phase::removed && entity_->active_in_scene()) {
        for (std::size_t i = 0; i < sequences_.size(); ++i) {
            if (!sequences_[i].is_due(now, frame)) continue;
            const TimedStep step(sequences_[i].due(now));
            sequences_[i].resume_if_due(now, frame);
            if (phase_ == Phase::removed) break;
        }
    }
    if (phase_ != Phase::removed) std::erase_if(sequences_, [](const Sequence& s) { return s.done(); });
    // A call or stage made by one that runs here joins the end of the list and runs in this pass
    // when it is due already.
    for (std::size_t i = 0; i < delayed_.size() && phase_ != Phase::removed;) {
        Delayed& next = delayed_[i];
        const bool due = next.call ? !(next.due > now) : next.stages.is_due(now, frame);
        if (!due) {
            ++i;
            continue;
        }
        Delayed running = std::move(next);
        delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(i));
        const TimedStep step(running.call ? running.due : running.stages.due(now));
        if (running.call) {
            running.call(*this);
        } else {
            running.stages.resume_if_due(now, frame);
            if (!running.stages.done() && phase_ != Phase::removed) delayed_.push_back(std::move(running));
        }
    }
    const bool pending = phase_ != Phase::removed && (!sequences_.empty() || !delayed_.empty());
    if (!pending) timed_listed_ = false;
    return pending;
}

}  // namespace rb
