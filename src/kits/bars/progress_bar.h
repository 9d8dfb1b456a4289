#pragma once
// The UI progress bar of the bars kit: an integer value written raw and read back clamped to its
// configured range. Scenes name it "ProgressBar"; the game registers it with its own types.

#include <cstdint>

#include "engine/registry.h"

namespace rb {

class ProgressBar : public Component {
public:
    std::int32_t min = 0;
    std::int32_t max = 100;
    std::int32_t value = 100;  // written as given; read through current()

    std::int32_t current() const { return value < min ? min : value > max ? (max < min ? min : max) : value; }

    static void describe(Describe<ProgressBar>& d);
};

}  // namespace rb
