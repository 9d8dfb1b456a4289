#pragma once
// Plain field values (int, float, bool, string, vectors) to and from JSON: shared by the scene
// reader and the headless runner's set and expect steps.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/value_type.h"

namespace rb {

// Whether the kind is one of int32, float, bool, string, vec2, vec3, vec4.
bool is_plain(ValueKind kind);
// Writes `value` into the slot of a plain field; false (slot unchanged) when it does not fit.
bool read_plain_value(const ValueType& type, void* slot, const nlohmann::json& value);
// The value of any field as JSON: plain values as themselves, refs as the entity's name (null
// when unset), templates by name, lists as arrays.
nlohmann::json field_to_json(const ValueType& type, const void* slot);
// What a JSON value is, in words for a fault message: "a string", "a list", "null" ...
const char* json_kind(const nlohmann::json& v);

}  // namespace rb
