#pragma once
// The door of the bus. Once the bus has been parked the waiting passengers walk to it; each one
// that reaches its trigger volume boards: it is removed, counted off its stop and paid.

#include "engine/registry.h"

namespace rb {

class Collider;

class BusGate : public Component {
public:
    static Ref<BusGate> instance;  // the scene's gate, published when it wakes

    bool isbusparked = false;  // the vehicle has been parked; false at wake, never cleared after
    TemplateRef cashtext;      // cash pop-up; its first child carries a Label
    Ref<Entity> panel;         // parent of the cash pop-ups

    void wake() override;
    // A passenger (tag "STAG") reached the door.
    void trigger_enter(Collider& other) override;

    // Where the passengers walk to.
    Entity* returnTarget() { return &entity(); }

    static void describe(Describe<BusGate>& d);
    static void reset_statics() { instance = nullptr; }
};

}  // namespace rb
