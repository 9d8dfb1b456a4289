#pragma once
// How every cash label writes a total: ":" and the decimal number, no separators (":1500").

#include <cstdint>
#include <string>

namespace rb {

inline std::string cash_label(std::int64_t total) { return ":" + std::to_string(total); }

}  // namespace rb
