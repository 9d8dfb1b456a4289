#pragma once
// Counts the passengers still to board at the current stop; the last one to board completes one
// mission.

#include <cstdint>

#include "engine/registry.h"

namespace rb {

class PassengerManager : public Component {
public:
    static Ref<PassengerManager> Instance;  // published when it wakes

    std::int32_t CurrentStopPassengers = 0;  // announced at the current stop and not yet boarded
    // The exclusive upper bound of the passengers a stop shows: 3 at construction, 4 from the
    // wake on (so a stop shows 1 to 3).
    std::int32_t maxpassengers = 3;

    void wake() override;

    void CurrentInitialized(std::int32_t currentval);
    void CurrentMinus();
    // The stop is done when nobody is left to board: one mission done.
    void PassengerCheck();
    std::int32_t Returmaxpassengers() const { return maxpassengers; }
    std::int32_t ReturnCurrentPassengers() const { return CurrentStopPassengers; }

    static void describe(Describe<PassengerManager>& d);
    static void reset_statics() { Instance = nullptr; }
};

}  // namespace rb
