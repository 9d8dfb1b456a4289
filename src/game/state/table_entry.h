#pragma once
// A lookup in one of the game's fixed tables (level times, prices, mission counts) by an index
// that comes from stored values or button arguments, which nothing keeps inside the table.

#include <cstdint>
#include <optional>
#include <vector>

namespace rb {

// The entry at `index`, or nullopt past either end. The index is 64-bit so that callers can
// pass `stored - 1` or `stored + 1` without int32 overflow.
inline std::optional<std::int32_t> table_entry(const std::vector<std::int32_t>& table, std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= table.size()) return std::nullopt;
    return table[static_cast<std::size_t>(index)];
}

}  // namespace rb
