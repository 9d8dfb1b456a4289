// The values of a scene or template file as SceneBuilder reads them into components' fields:
// numbers held to float range, plain values, deployment settings, template names, button
// bindings, and references to entities and components, which wait for the second pass
// (resolve_one) until every entity of the build exists.

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/field_json.h"
#include "engine/scene_reader/scene_builder.h"
#include "engine/settings.h"
#include "engine/text.h"

namespace rb {

using nlohmann::json;

// False comes back only after an error is reported. A value of the wrong shape passes as true and
// is left for read_plain_value to refuse, so one fault is not reported twice. An `n` of 0 means a
// bare number, otherwise the length of the vector.
bool SceneBuilder::floats_fit(const json& v, const Place& place, std::size_t n) {
    const auto fits = [](const json& x) {
        // Compared as double, before any narrowing: 1e39 is above the float maximum of about
        // 3.4e38 and is refused, and -1e39 likewise through abs.
        return std::abs(x.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
    };
    const auto too_big = [&](const json& x, const Place& at) {
        error(at, "expected a number, got " + x.dump() + ", which is out of float range");
    };
    if (n == 0) {
        if (!v.is_number() || fits(v)) return true;
        too_big(v, place);
        return false;
    }
    // The shape is settled for the whole array first, because get<double>() in `fits` throws on an
    // element such as a string.
    if (!v.is_array() || v.size() != n || !std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); }))
        return true;
    bool ok = true;
    for (std::size_t i = 0; i < n; ++i)
        if (!fits(v[i])) {
            // The loop goes on after a fault: [1e39, 0, 1e39] gives two errors, for elements 0 and
            // 2.
            too_big(v[i], place.at(i));
            ok = false;
        }
    return ok;
}

void SceneBuilder::mismatch(const ValueType& type, const json& v, const Place& place) {
    error(place, std::string("expected ") + type.expected + ", got " + json_kind(v));
}

// Judges only the form of a path; whether an entity stands there is found out in resolve_one.
// Reports its own error before answering false, so callers just return.
bool SceneBuilder::check_path(const json& v, const Place& place) {
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
        error(place, "expected a path of entity names joined by '/'");
        return false;
    }
    const std::string& path = v.get_ref<const std::string&>();
    // Searching from position 0 matches a prefix only, so "./Door" is relative while "Door/./Knob"
    // and "../Door" are not.
    const bool relative = path == "." || path.rfind("./", 0) == 0;
    // A relative path needs a copy's root to start from, or a place within a template's own text.
    if (place.template_root == nullptr && !in_template(place) && relative) {
        error(place, "\".\" names a template's own root and is allowed only inside templates");
        return false;
    }
    // The rule holds for the template's own text, not for every value read while a copy is built:
    // a place outside that text may use either form when `template_root` is set.
    if (in_template(place) && !relative) {
        error(place, "a template refers only to its own parts: start the path with \".\" (\"./" + path + "\")");
        return false;
    }
    return true;
}

// A place belongs to a template when the file is the same and its pointer starts with the
// template's. A shared template has an empty pointer, so its whole file matches.
bool SceneBuilder::in_template(const Place& place) const {
    for (const auto& t : library_.templates_)
        if (t->file == *place.file && place.pointer().rfind(t->pointer, 0) == 0) return true;
    return false;
}

// `slot` is untyped memory cast by `type.kind`, so the two must describe the same field. Faults
// are reported and reading goes on, which lets one build gather many errors. References to
// entities and components leave the slot unwritten here and queue a fixup instead.
void SceneBuilder::read_value(const ValueType& type, void* slot, const json& v, const Place& place) {
    switch (type.kind) {
        case ValueKind::string:
            // Only string fields take a setting. Any other object falls through to the plain
            // reading below.
            if (v.is_object() && v.contains("setting")) {
                read_setting(v, place, *static_cast<std::string*>(slot));
                return;
            }
            [[fallthrough]];
        case ValueKind::int32:
        case ValueKind::boolean:
            if (!read_plain_value(type, slot, v)) mismatch(type, v, place);
            return;
        case ValueKind::float32:
        case ValueKind::vec2:
        case ValueKind::vec3:
        case ValueKind::vec4: {
            const std::size_t n = type.kind == ValueKind::vec2   ? 2
                                  : type.kind == ValueKind::vec3 ? 3
                                  : type.kind == ValueKind::vec4 ? 4
                                                                 : 0;
            // The order matters: after a range error the short circuit skips both the write to the
            // slot and a second message.
            if (floats_fit(v, place, n) && !read_plain_value(type, slot, v)) mismatch(type, v, place);
            return;
        }
        case ValueKind::entity:
        case ValueKind::component: {
            const bool is_component = type.kind == ValueKind::component;
            // "ref" must be known to exist before v["ref"] is used, since operator[] on a const
            // json has no defined result for a missing key.
            if (!v.is_object() || !v.contains("ref")) {
                mismatch(type, v, place);
                return;
            }
            // "component" is an accepted key only where the field holds a component, so it is
            // refused in an entity reference.
            if (!check_keys(v, place, is_component ? std::initializer_list<std::string_view>{"ref", "component"}
                                                   : std::initializer_list<std::string_view>{"ref"},
                            "a reference"))
                return;
            if (!check_path(v["ref"], place.at("ref"))) return;
            const TypeInfo* named = nullptr;
            if (is_component) {
                auto it = v.find("component");
                if (it == v.end() || !it->is_string()) {
                    error(place.at("component"), "a component reference needs \"component\": the component type");
                    return;
                }
                named = registry_.find(it->get<std::string>());
                if (!named) {
                    error(place.at("component"), "unknown component type \"" + it->get<std::string>() + "\"" +
                                                     suggestion(it->get<std::string>(), type_names()));
                    return;
                }
                // The type must be the very same TypeInfo. When the field names no wanted type,
                // any registered one passes here and the `accepts` test in resolve_one is left to
                // judge the component.
                const TypeInfo* wanted = type.referenced_type ? type.referenced_type(registry_) : nullptr;
                if (wanted && wanted != named) {
                    error(place.at("component"), "this field holds a " + wanted->name + ", not a " + named->name);
                    return;
                }
            }
            // The fixup keeps the slot's address, so the field must not move before resolve_one
            // runs. For an entity reference `named` is null, which is how the second pass tells
            // the two kinds apart.
            fixups_.push_back({*place.file, place.at("ref").pointer(), place.template_root, v["ref"].get<std::string>(),
                               &type, slot, named, nullptr, 0});
            return;
        }
        case ValueKind::template_ref: {
            if (!v.is_object() || v.size() != 1 || !v.contains("template") || !v["template"].is_string()) {
                mismatch(type, v, place);
                return;
            }
            const std::string name = v["template"].get<std::string>();
            // Looked up at once and not queued: templates come from the library, not from the
            // entities being built.
            const TemplateAsset* asset = library_.find_template(name, scene_);
            if (!asset) error(place.at("template"), "no template named \"" + name + "\"" + known_templates());
            else static_cast<TemplateRef*>(slot)->asset = asset;
            return;
        }
        case ValueKind::clicks: {
            if (!v.is_array()) {
                mismatch(type, v, place);
                return;
            }
            auto& list = *static_cast<ClickList*>(slot);
            // Sized in full before any entry is read, because read_click queues the address of its
            // element and later growth could move it. A faulty entry keeps its default binding, so
            // the others keep their positions.
            list.assign(v.size(), ClickBinding{});
            for (std::size_t i = 0; i < v.size(); ++i) read_click(v[i], place.at(i), &list[i]);
            return;
        }
        case ValueKind::record: {
            FieldFaults faults;
            type.read_record(slot, v, faults);
            // Faults carry pointers relative to the record: "/size" in a record at "/a" is
            // reported at "/a/size".
            for (FieldFault& f : faults) error(*place.file, place.pointer() + f.pointer, std::move(f.message));
            return;
        }
        case ValueKind::list: {
            if (!v.is_array()) {
                mismatch(type, v, place);
                return;
            }
            // Resized before the elements are read for the same reason as the clicks: an element
            // may be a reference whose slot address is queued.
            type.resize(slot, v.size());
            for (std::size_t i = 0; i < v.size(); ++i) read_value(*type.element, type.at(slot, i), v[i], place.at(i));
            return;
        }
    }
}

// `out` is written only on the last line, so a faulty reference leaves the field as it was.
void SceneBuilder::read_setting(const json& v, const Place& place, std::string& out) {
    if (!check_keys(v, place, {"setting"}, "a setting reference")) return;
    const json& name = v["setting"];
    if (!name.is_string()) {
        error(place.at("setting"), std::string("expected the name of a setting, got ") + json_kind(name));
        return;
    }
    const Settings& settings = library_.settings_;
    if (!settings.has(name.get<std::string>())) {
        std::vector<std::string> names;
        for (const SettingKey& k : Settings::known_keys()) names.emplace_back(k.name);
        error(place.at("setting"), "no setting named \"" + name.get<std::string>() + "\"" +
                                       suggestion(name.get<std::string>(), names) + " (settings: " + join(names) + ")");
        return;
    }
    out = settings.get(name.get<std::string>());
}

// Checks what the type registry can answer now: component type, handler and argument. Only the
// target waits for the second pass. An early return queues nothing and leaves the binding
// untouched.
void SceneBuilder::read_click(const json& v, const Place& place, ClickBinding* binding) {
    if (!v.is_object()) {
        error(place, std::string("expected { \"target\": PATH, \"component\": TYPE, \"handler\": NAME }, got ") + json_kind(v));
        return;
    }
    if (!check_keys(v, place, {"target", "component", "handler", "arg"}, "a button binding")) return;
    // The lines below read these three as strings without asking again. The first one missing ends
    // the check, so a binding gets one such error.
    for (const char* key : {"target", "component", "handler"})
        if (!v.contains(key) || !v[key].is_string()) {
            error(place.at(key), std::string("a button binding needs \"") + key + "\" as a string");
            return;
        }
    if (!check_path(v["target"], place.at("target"))) return;
    const std::string type_name = v["component"].get<std::string>();
    const TypeInfo* type = registry_.find(type_name);
    if (!type) {
        error(place.at("component"), "unknown component type \"" + type_name + "\"" + suggestion(type_name, type_names()));
        return;
    }
    const std::string handler_name = v["handler"].get<std::string>();
    const HandlerInfo* handler = type->handler(handler_name);
    if (!handler) {
        std::vector<std::string> names;
        for (const auto& h : type->handlers) names.push_back(h.name);
        error(place.at("handler"), type->name + " has no handler \"" + handler_name + "\"" +
                                       (names.empty() ? std::string(" (it has no handlers)")
                                                      : suggestion(handler_name, names) + " (handlers: " + join(names) + ")"));
        return;
    }
    std::int32_t arg = 0;
    auto it = v.find("arg");
    // "arg" must be present exactly when the handler takes an int; a handler without one is queued
    // with 0.
    if (handler->takes_int && it == v.end()) {
        error(place, type->name + "." + handler->name + " takes one int: give \"arg\"");
        return;
    }
    if (!handler->takes_int && it != v.end()) {
        error(place.at("arg"), type->name + "." + handler->name + " takes no argument: remove \"arg\"");
        return;
    }
    if (it != v.end()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
            it->get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
            error(place.at("arg"), std::string("expected an integer (int32), got ") + json_kind(*it));
            return;
        }
        arg = static_cast<std::int32_t>(it->get<std::int64_t>());
    }
    // The null type is deliberate: a click is recognised by its handler, and resolve_one must not
    // touch `type` for it.
    fixups_.push_back({*place.file, place.at("target").pointer(), place.template_root, v["target"].get<std::string>(),
                       nullptr, binding, type, handler, arg});
}

// Finds the target, then picks one of three endings: no component means an entity reference, a
// handler means a click, and the rest are component references. A failure reports an error and
// leaves the slot alone.
void SceneBuilder::resolve_one(const Fixup& f, const std::vector<std::unique_ptr<Entity>>& roots) {
    Entity* target = nullptr;
    if (f.path == ".") target = f.template_root;
    else if (f.path.rfind("./", 0) == 0 && f.template_root)
        target = find_path(f.template_root->children(), std::string_view(f.path).substr(2));
    else target = find_path(roots, f.path);
    if (!target) {
        error(f.file, f.pointer, "no entity at \"" + f.path + "\"");
        return;
    }
    if (!f.component) {  // an entity ref
        f.type->assign_ref(f.slot, target);
        return;
    }
    Component* c = target->get_component(*f.component);
    if (!c) {
        error(f.file, f.pointer, "the entity at \"" + f.path + "\" has no " + f.component->name);
        return;
    }
    // Has to come before the `accepts` test, which would follow the null type of a click.
    if (f.handler) {
        auto* binding = static_cast<ClickBinding*>(f.slot);
        binding->target = c;
        binding->handler = f.handler;
        binding->arg = f.arg;
        return;
    }
    // A field type without an `accepts` function takes any component of the named type.
    if (f.type->accepts && !f.type->accepts(c)) {
        error(f.file, f.pointer, "the " + f.component->name + " at \"" + f.path + "\" does not fit this field");
        return;
    }
    f.type->assign_ref(f.slot, c);
}

}  // namespace rb
