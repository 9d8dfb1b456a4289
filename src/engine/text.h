#pragma once
// Small text helpers for error messages that tell the reader what to write instead.

#include <string>
#include <string_view>
#include <vector>

namespace rb {

// "a, b, c"
std::string join(const std::vector<std::string>& names);
// The known name closest to `name` (differing by case or by at most two edits), or empty.
std::string closest_name(std::string_view name, const std::vector<std::string>& known);
// " (did you mean \"X\"?)" when a close name exists, else "".
std::string suggestion(std::string_view name, const std::vector<std::string>& known);
// The part of a library message after its "... line L, column C: " prefix.
std::string text_after_colon(std::string_view message);

}  // namespace rb
