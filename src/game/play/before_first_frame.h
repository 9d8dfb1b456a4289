#pragma once
// Base of play components whose contract names one of their fields `start` (the running flag of
// a hold): such a field hides the engine's start hook by name, so these components run their
// before-the-first-frame step through before_first_frame() instead.

#include "engine/registry.h"

namespace rb {

class BeforeFirstFrame : public Component {
public:
    void start() final { before_first_frame(); }

protected:
    // Once, before the component's first physics step or update (the engine's start).
    virtual void before_first_frame() = 0;
};

}  // namespace rb
