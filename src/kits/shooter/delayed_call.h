#pragma once
// The kit's delayed calls: a member of a component runs once after a delay on game time, in the
// frame's sequence step, also while its entity is switched off (Component::call_later, whose
// timing rule they keep). A call may be bound to a handle that says whether it is still pending.
//
//   call_delayed<&Reloader::first_step, &Reloader::timer>(*this, 0.4f);
//   if (timer.active()) ...  // first_step has not run yet

#include "engine/component.h"

namespace rb {

class DelayedCallHandle {
public:
    // True from the moment a call is bound to it until that call has run.
    bool active() const { return pending_ != 0; }

private:
    template <auto, auto>
    friend struct DelayedCallBinding;
    int pending_ = 0;  // bound calls not yet run
};

template <auto Method, auto Handle>
struct DelayedCallBinding;

template <class C, void (C::*Method)(), DelayedCallHandle C::*Handle>
struct DelayedCallBinding<Method, Handle> {
    static void run(Component& c) {
        C& owner = static_cast<C&>(c);
        --(owner.*Handle).pending_;
        (owner.*Method)();
    }
    static void schedule(C& owner, float seconds) {
        ++(owner.*Handle).pending_;
        owner.call_later(seconds, &run);
    }
};

// Runs `Method` of `owner` after `seconds` of game time.
template <auto Method, class C>
void call_delayed(C& owner, float seconds) {
    owner.template call_later<Method>(seconds);
}

// The same, bound to the handle member `Handle` of `owner`.
template <auto Method, auto Handle, class C>
void call_delayed(C& owner, float seconds) {
    DelayedCallBinding<Method, Handle>::schedule(owner, seconds);
}

}  // namespace rb
