#pragma once
// A marked bay of a parking level, on a "ParkingPoint" volume: once the vehicle has stood in it
// for the hold (the contact rules time it), the bay counts one mission done, goes away and
// shows the next bay.

#include "engine/registry.h"

namespace rb {

class ParkingBay : public Component {
public:
    Ref<Entity> next;  // the bay shown once this one is done; none for the last

    // The vehicle's hold in this bay is complete. A bay switched off already counts nothing.
    void parked();
    static void describe(Describe<ParkingBay>& d);
};

}  // namespace rb
