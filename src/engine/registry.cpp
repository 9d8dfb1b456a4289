/*
 * Looks up types and their members by name, and runs the static resets. Members are searched
 * linearly in their TypeInfo's vectors, types through a hash map, and a miss gives null.
 */
#include "engine/registry.h"

#include <algorithm>

namespace rb {

namespace {

// The result points into the list itself, so it dangles once the vector reallocates; of two equal
// names the first wins.
template <class List>
auto* find_named(const List& list, std::string_view name) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.name == name; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

const FieldInfo* TypeInfo::field(std::string_view field_name) const { return find_named(fields, field_name); }

const FieldInfo* TypeInfo::static_field(std::string_view field_name) const { return find_named(statics, field_name); }

const HandlerInfo* TypeInfo::handler(std::string_view handler_name) const { return find_named(handlers, handler_name); }

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(const std::type_info& type) const {
    auto it = by_type_.find(std::type_index(type));
    return it == by_type_.end() ? nullptr : it->second;
}

const TypeInfo* registered_type_of(const Registry& registry, const std::type_info& type) { return registry.find(type); }

void Registry::reset_statics() const {
    // Runs in registration order; types that define no reset_statics hold null here and are
    // skipped.
    for (const auto& t : types_)
        if (t->reset_statics) t->reset_statics();
}

}  // namespace rb
