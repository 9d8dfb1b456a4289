/*
 * Converts between field slots, reached through untyped pointers, and JSON values, with the
 * field's ValueType saying what the pointer leads to. Reading takes only the plain kinds and
 * checks the whole value before it writes, so a refused value leaves no half-written field.
 * Writing covers more kinds, but turns references into names and click lists into a count, so its
 * output does not always read back. Both directions rely on the kind: the slot must hold exactly
 * the C++ type that the kind's case casts to.
 */
#include "engine/field_json.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/component.h"
#include "engine/entity.h"
#include "engine/scene_file.h"

namespace rb {

using nlohmann::json;

// The same seven kinds that read_plain_value has a case for; a kind added to one belongs in the
// other too.
bool is_plain(ValueKind kind) {
    switch (kind) {
        case ValueKind::int32:
        case ValueKind::float32:
        case ValueKind::boolean:
        case ValueKind::string:
        case ValueKind::vec2:
        case ValueKind::vec3:
        case ValueKind::vec4: return true;
        default: return false;
    }
}

// Integers of either sign fall to the default, so 3 is "a number" while 3.0 is "a number with a
// fraction", which an int32 field refuses.
const char* json_kind(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        case json::value_t::number_float: return "a number with a fraction";
        default: return "a number";
    }
}

namespace {

bool fits_int32(const json& v) {
    if (!v.is_number_integer()) return false;
    // A value above the int64 range would wrap if read as signed: 18446744073709551615 would
    // become -1 and pass. Unsigned values are therefore compared as unsigned first; 3000000000
    // fails against 2147483647.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    const auto n = v.get<std::int64_t>();
    return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
}

// A number a float can hold: converting one beyond its range is undefined.
bool fits_float(const json& v) {
    return v.is_number() && std::abs(v.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
}

// The length must match exactly: [1, 2, 3] is no vec2, and one element out of float range refuses
// the whole list.
bool numbers(const json& v, std::size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (const json& x : v)
        if (!fits_float(x)) return false;
    return true;
}

}  // namespace

bool read_plain_value(const ValueType& type, void* slot, const json& v) {
    switch (type.kind) {
        case ValueKind::int32:
            if (!fits_int32(v)) return false;
            *static_cast<std::int32_t*>(slot) = static_cast<std::int32_t>(v.get<std::int64_t>());
            return true;
        case ValueKind::float32:
            // Whole numbers count too: 3 is stored as 3.0.
            if (!fits_float(v)) return false;
            *static_cast<float*>(slot) = v.get<float>();
            return true;
        case ValueKind::boolean:
            if (!v.is_boolean()) return false;
            *static_cast<bool*>(slot) = v.get<bool>();
            return true;
        case ValueKind::string:
            if (!v.is_string()) return false;
            *static_cast<std::string*>(slot) = v.get<std::string>();
            return true;
        case ValueKind::vec2:
            if (!numbers(v, 2)) return false;
            *static_cast<glm::vec2*>(slot) = {v[0].get<float>(), v[1].get<float>()};
            return true;
        case ValueKind::vec3:
            if (!numbers(v, 3)) return false;
            *static_cast<glm::vec3*>(slot) = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
            return true;
        case ValueKind::vec4:
            if (!numbers(v, 4)) return false;
            *static_cast<glm::vec4*>(slot) = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
            return true;
        default: return false;
    }
}

json field_to_json(const ValueType& type, const void* slot) {
    switch (type.kind) {
        case ValueKind::int32: return *static_cast<const std::int32_t*>(slot);
        // The JSON library widens this to double, so 0.1f is written as 0.10000000149011612.
        case ValueKind::float32: return *static_cast<const float*>(slot);
        case ValueKind::boolean: return *static_cast<const bool*>(slot);
        case ValueKind::string: return *static_cast<const std::string*>(slot);
        case ValueKind::vec2: {
            const auto& v = *static_cast<const glm::vec2*>(slot);
            return json::array({v.x, v.y});
        }
        case ValueKind::vec3: {
            const auto& v = *static_cast<const glm::vec3*>(slot);
            return json::array({v.x, v.y, v.z});
        }
        case ValueKind::vec4: {
            const auto& v = *static_cast<const glm::vec4*>(slot);
            return json::array({v.x, v.y, v.z, v.w});
        }
        case ValueKind::entity: {
            const Object* target = type.read_ref(slot);
            return target ? json(static_cast<const Entity*>(target)->name()) : json(nullptr);
        }
        // A component is known only by its entity, so two components of one entity give the same
        // name.
        case ValueKind::component: {
            const Object* target = type.read_ref(slot);
            return target ? json(static_cast<const Component*>(target)->entity().name()) : json(nullptr);
        }
        case ValueKind::template_ref: {
            const auto& t = *static_cast<const TemplateRef*>(slot);
            return t ? json(t.asset->name) : json(nullptr);
        }
        case ValueKind::clicks: return json(static_cast<const ClickList*>(slot)->size());
        case ValueKind::record: {
            json out;
            type.record_to_json(slot, out);
            return out;
        }
        // Starts as an array so that an empty list gives [] and not null. Each element goes back
        // through this function with the element type, so lists can nest.
        case ValueKind::list: {
            json out = json::array();
            void* list = const_cast<void*>(slot);  // at() is shared by reading and writing; nothing is written here
            for (std::size_t i = 0; i < type.size(slot); ++i) out.push_back(field_to_json(*type.element, type.at(list, i)));
            return out;
        }
    }
    return nullptr;
}

}  // namespace rb
