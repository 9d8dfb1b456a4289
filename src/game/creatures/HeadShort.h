#pragma once
// The head of a chasing creature: the first hit on it kills the body at once, whatever its life,
// and pays and counts once; the head then takes no more hits.

#include "kits/shooter/damage_receiver.h"

namespace rb {

class Movenav;

class HeadShort : public DamageReceiver {
public:
    Ref<Movenav> ob;  // the body

    // One hit from the shooter kit on the head's collider.
    void Damage(const DamageRecord& record) override;

    static void describe(Describe<HeadShort>& d);

private:
    bool death = false;  // the head has fired
    bool warned_ = false;  // a head without its body is reported once
};

}  // namespace rb
