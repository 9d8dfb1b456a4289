#pragma once
// What the scene reader and the headless runner need to know about a field's C++ type: its kind
// and a few typed thunks. Generated at compile time by value_type_of<V>(), so reading a value
// never goes through strings or virtual calls into game code.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/ref.h"

namespace rb {

class Component;
class Entity;
class Registry;
struct HandlerInfo;
struct TypeInfo;
struct TemplateAsset;

// A template named by a scene field; copies are made with Scenes::instantiate.
struct TemplateRef {
    const TemplateAsset* asset = nullptr;
    explicit operator bool() const { return asset != nullptr; }
};

// One bound button press: resolved when the scene is read, never looked up by name at click time.
struct ClickBinding {
    Ref<Component> target;
    const HandlerInfo* handler = nullptr;
    std::int32_t arg = 0;
};
using ClickList = std::vector<ClickBinding>;

// A fault a record reader found, at a JSON pointer relative to the value it was given.
struct FieldFault {
    std::string pointer;
    std::string message;
};
using FieldFaults = std::vector<FieldFault>;

enum class ValueKind { int32, float32, boolean, string, vec2, vec3, vec4, entity, component, template_ref, clicks, list, record };

struct ValueType {
    ValueKind kind;
    const char* expected;  // how the scene file writes it, for error messages
    // entity and component refs: store / read the object behind the slot
    void (*assign_ref)(void* slot, Object* target) = nullptr;
    Object* (*read_ref)(const void* slot) = nullptr;
    // component refs: whether a component is of the referenced type
    bool (*accepts)(const Component* candidate) = nullptr;
    // the registered type a component ref names, in a registry (null for an unregistered base)
    const TypeInfo* (*referenced_type)(const Registry& registry) = nullptr;
    // lists
    const ValueType* element = nullptr;
    std::size_t (*size)(const void* list) = nullptr;
    void (*resize)(void* list, std::size_t n) = nullptr;
    void* (*at)(void* list, std::size_t i) = nullptr;
    // records: a structured value (an animator's state, say) that reads itself from JSON through
    // its type's static read_json(V&, const json&, FieldFaults&) and shows itself with
    // static to_json(const V&, json&)
    void (*read_record)(void* slot, const nlohmann::json& value, FieldFaults& faults) = nullptr;
    void (*record_to_json)(const void* slot, nlohmann::json& out) = nullptr;
};

template <class V>
const ValueType& value_type_of();

// The info `registry` holds for the C++ type `type`; null for a type it did not register.
const TypeInfo* registered_type_of(const Registry& registry, const std::type_info& type);


namespace detail {

template <class V>
struct is_ref : std::false_type {};
template <class T>
struct is_ref<Ref<T>> : std::true_type {
    using target = T;
};
template <class V>
struct is_vector : std::false_type {};
template <class E, class A>
struct is_vector<std::vector<E, A>> : std::true_type {
    using element = E;
};

template <class V>
constexpr ValueType make_value_type() {
    if constexpr (std::is_same_v<V, std::int32_t>) return {ValueKind::int32, "an integer (int32)"};
    else if constexpr (std::is_same_v<V, float>) return {ValueKind::float32, "a number"};
    else if constexpr (std::is_same_v<V, bool>) return {ValueKind::boolean, "true or false"};
    else if constexpr (std::is_same_v<V, std::string>) return {ValueKind::string, "a string"};
    else if constexpr (std::is_same_v<V, glm::vec2>) return {ValueKind::vec2, "[x, y]"};
    else if constexpr (std::is_same_v<V, glm::vec3>) return {ValueKind::vec3, "[x, y, z]"};
    else if constexpr (std::is_same_v<V, glm::vec4>) return {ValueKind::vec4, "[x, y, z, w] or [r, g, b, a]"};
    else if constexpr (std::is_same_v<V, TemplateRef>) return {ValueKind::template_ref, "{ \"template\": NAME }"};
    else if constexpr (std::is_same_v<V, ClickList>)
        return {ValueKind::clicks, "a list of { \"target\": PATH, \"component\": TYPE, \"handler\": NAME }"};
    else if constexpr (requires { &V::read_json; }) {
        ValueType t{ValueKind::record, V::expected};
        t.read_record = [](void* slot, const nlohmann::json& value, FieldFaults& faults) {
            V::read_json(*static_cast<V*>(slot), value, faults);
        };
        t.record_to_json = [](const void* slot, nlohmann::json& out) { V::to_json(*static_cast<const V*>(slot), out); };
        return t;
    } else if constexpr (is_ref<V>::value) {
        using T = typename is_ref<V>::target;
        ValueType t{std::is_same_v<T, Entity> ? ValueKind::entity : ValueKind::component,
                    std::is_same_v<T, Entity> ? "{ \"ref\": PATH }" : "{ \"ref\": PATH, \"component\": TYPE }"};
        t.assign_ref = [](void* slot, Object* target) { *static_cast<V*>(slot) = V(static_cast<T*>(target)); };
        t.read_ref = [](const void* slot) -> Object* { return static_cast<const V*>(slot)->get(); };
        if constexpr (!std::is_same_v<T, Entity>)
        {
            t.accepts = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
            t.referenced_type = [](const Registry& registry) { return registered_type_of(registry, typeid(T)); };
        }
        return t;
    } else if constexpr (is_vector<V>::value) {
        using E = typename is_vector<V>::element;
        ValueType t{ValueKind::list, "a list"};
        t.element = &value_type_of<E>();
        t.size = [](const void* list) { return static_cast<const V*>(list)->size(); };
        t.resize = [](void* list, std::size_t n) { static_cast<V*>(list)->resize(n); };
        t.at = [](void* list, std::size_t i) -> void* { return &(*static_cast<V*>(list))[i]; };
        return t;
    } else {
        static_assert(sizeof(V) == 0, "this field type cannot be set from a scene file");
    }
}

}  // namespace detail

template <class V>
const ValueType& value_type_of() {
    static const ValueType type = detail::make_value_type<V>();
    return type;
}

}  // namespace rb
