#pragma once
// Marks a button as the current choice of its group while the stored value it writes is the one
// in the store: the free-play set-up's vehicle, environment and controls show what a start
// would use, also what an earlier visit chose.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/registry.h"

namespace rb {

class ChoiceMark : public Component {
public:
    std::string key;             // a stored value by its script name ("Key_Envoirment")
    std::int32_t value = 0;      // what the button on this entity stores
    std::int32_t fallback = 0;   // the value's default while it was never stored

    // When it wakes: the key is looked up once; an unknown name is one error line.
    void wake() override;
    // Every frame: the Button on this entity is selected while the store holds `value`. A read
    // of the store's cache, no SQL.
    void update() override;

    static void describe(Describe<ChoiceMark>& d);

private:
    std::string_view stored_key_;
};

}  // namespace rb
