#pragma once
// One stop of a bus level's round, on the stop's object: once every passenger it showed has
// boarded (each boarding removes the passenger; the last one reports the stop's mission), the
// stop goes away and the next one is shown.

#include "engine/registry.h"

namespace rb {

class BusStop : public Component {
public:
    Ref<Entity> passengers;  // the stop's passengers' parent (its AnimatGenrator shows some of them)
    Ref<Entity> next;        // the stop shown once this one is done; none for the last

    // Every frame: moves on once no passenger is left standing.
    void update() override;
    static void describe(Describe<BusStop>& d);
};

}  // namespace rb
