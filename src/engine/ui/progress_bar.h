#pragma once
// A progress bar holding an integer value, reported clamped to its range.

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
