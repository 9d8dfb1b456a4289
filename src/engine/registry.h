#pragma once
// Component types by name, their fields by name with their types, and their public handlers
// (no argument or one int). Each type describes itself in a static describe(Describe<T>&);
// one list per layer registers them all (see register_engine_types and the game's list).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/asset_files.h"
#include "engine/component.h"
#include "engine/value_type.h"

namespace rb {

struct FieldInfo {
    std::string name;
    const ValueType* type = nullptr;
    void* (*address)(Component& owner) = nullptr;  // instance fields
    void* (*static_address)() = nullptr;           // static members (the owner is any carrier)
    void* slot(Component& owner) const { return address ? address(owner) : static_address(); }
};

// Receives what an operation answered: its value typed as a field of that type would be (a bool,
// an int32, a float, an entity or component ref, a template).
class HandlerAnswer {
public:
    virtual void operator()(const ValueType& type, const void* value) const = 0;

protected:
    ~HandlerAnswer() = default;
};

struct HandlerInfo {
    std::string name;
    bool takes_int = false;
    // Runs the operation and drops what it answers (button presses, animation events).
    void (*invoke)(Component& target, std::int32_t arg) = nullptr;
    // Set for operations that answer something: runs the operation once and hands the answer on.
    void (*answer)(Component& target, std::int32_t arg, const HandlerAnswer& out) = nullptr;
};

class ClipLibrary;
struct HeightMap;
struct MeshData;
class Registry;

// What a type's scene check may ask while its component is read from a scene file. A type with a
// member `void check(SceneCheck&)` is checked once every entity and reference of the file exists,
// and only when its own fields read without a fault; the check may keep what it looked up in the
// component (the animator keeps its state indices).
class SceneCheck {
public:
    // A fault that the field types alone cannot show (a zero size, a missing mesh, a state no
    // transition can reach). `pointer` is a JSON pointer inside the component's "fields"
    // ("/size", "/states/0/events"); empty for the component as a whole.
    virtual void error(std::string_view pointer, std::string message) = 0;
    virtual const Registry& registry() const = 0;
    // The sound clips of the scenes folder (sounds/NAME.wav).
    virtual const ClipLibrary& clips() const = 0;
    // The heights of a picture of the scenes folder ("textures/NAME.png"), or null with `error`.
    virtual std::shared_ptr<const HeightMap> height_map(std::string_view file, std::string& error) const = 0;
    // The triangles of an OBJ file of the scenes folder ("meshes/NAME.obj"), or null with `error`.
    virtual std::shared_ptr<const MeshData> mesh_file(std::string_view file, std::string& error) const = 0;
    // What is wrong with the file `file` names (relative to the scenes folder) as `kind`: it
    // leads out of the folder, is no regular file, or is beyond the limits of its kind (see
    // AssetFiles); empty when nothing is, a missing file included.
    virtual std::string asset_problem(std::string_view file, AssetKind kind) const = 0;

protected:
    ~SceneCheck() = default;
};

struct TypeInfo {
    std::string name;
    std::unique_ptr<Component> (*create)() = nullptr;
    std::uint8_t hooks = 0;  // the frame steps the type overrides (hooks_of)
    void (*reset_statics)() = nullptr;
    std::vector<FieldInfo> fields;    // instance fields, settable from scene files
    std::vector<FieldInfo> statics;   // static members the headless runner may read and set
    std::vector<HandlerInfo> handlers;
    // Runs when a scene file is read (see SceneCheck); set for types with a member check.
    void (*check)(Component& component, SceneCheck& report) = nullptr;
    // Set for types with a member `void fields_written()`: runs after a script wrote fields of a
    // component that is in a scene (a body passes them on to the physics world).
    void (*fields_written)(Component& component) = nullptr;

    const FieldInfo* field(std::string_view field_name) const;
    const FieldInfo* static_field(std::string_view field_name) const;
    const HandlerInfo* handler(std::string_view handler_name) const;
};

namespace detail {
template <class M>
struct member_traits;
template <class C, class V>
struct member_traits<V C::*> {
    using owner = C;
    using value = V;
};

// A member function's type, const or not: whether it is a handler and what it answers.
template <class F>
struct operation_traits {
    static constexpr bool valid = false;
    static constexpr bool takes_int = false;
    using result = void;
};
template <class R>
struct operation_traits<R()> {
    static constexpr bool valid = true;
    static constexpr bool takes_int = false;
    using result = R;
};
template <class R>
struct operation_traits<R(std::int32_t)> {
    static constexpr bool valid = true;
    static constexpr bool takes_int = true;
    using result = R;
};
template <class R>
struct operation_traits<R() const> : operation_traits<R()> {};
template <class R>
struct operation_traits<R(std::int32_t) const> : operation_traits<R(std::int32_t)> {};

// The field type an answer is shown as: pointers to entities and components become refs; void
// for a type no field can hold.
template <class R>
auto answer_value() {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<D, bool> || std::is_same_v<D, std::int32_t> || std::is_same_v<D, float> ||
                  std::is_same_v<D, TemplateRef>)
        return D{};
    else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<D>>>)
        return Ref<std::remove_cv_t<std::remove_pointer_t<D>>>{};
    else if constexpr (is_ref<D>::value)
        return D{};
}
template <class R>
using answer_value_t = decltype(answer_value<R>());
template <class V, class R>
V to_answer(R&& result) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_pointer_v<D>) return V(const_cast<std::remove_cv_t<std::remove_pointer_t<D>>*>(result));
    else return V(std::forward<R>(result));
}
}  // namespace detail

template <class T>
class Describe {
public:
    explicit Describe(TypeInfo& info) : info_(info) {}

    template <auto Member>
    void field(std::string name) {
        using V = typename detail::member_traits<decltype(Member)>::value;
        static_assert(std::is_base_of_v<typename detail::member_traits<decltype(Member)>::owner, T>);
        info_.fields.push_back({std::move(name), &value_type_of<V>(),
                                [](Component& c) -> void* { return &(static_cast<T&>(c).*Member); }, nullptr});
    }

    template <auto Static>
    void static_field(std::string name) {
        using V = std::remove_pointer_t<decltype(Static)>;
        info_.statics.push_back({std::move(name), &value_type_of<V>(), nullptr, []() -> void* { return Static; }});
    }

    // A public operation of T (or of a base of T) taking nothing or one int32 and answering
    // nothing, a bool, an int32, a float, a template, or an entity or component (a pointer or a Ref).
    template <auto Method>
    void handler(std::string name) {
        using Traits = detail::member_traits<decltype(Method)>;
        using Op = detail::operation_traits<typename Traits::value>;
        using R = typename Op::result;
        static_assert(std::is_base_of_v<typename Traits::owner, T>);
        static_assert(Op::valid, "a handler is a member of the type taking nothing or one int32");
        HandlerInfo info{std::move(name), Op::takes_int, [](Component& c, std::int32_t arg) { call<Method, Op>(c, arg); }};
        if constexpr (!std::is_void_v<R>) {
            using V = detail::answer_value_t<R>;
            static_assert(!std::is_void_v<V>, "a handler answers a bool, an int32, a float, a template, an entity or a component");
            info.answer = [](Component& c, std::int32_t arg, const HandlerAnswer& out) {
                const V value = detail::to_answer<V>(call<Method, Op>(c, arg));
                out(value_type_of<V>(), &value);
            };
        }
        info_.handlers.push_back(std::move(info));
    }

private:
    template <auto Method, class Op>
    static typename Op::result call(Component& c, std::int32_t arg) {
        if constexpr (Op::takes_int) return (static_cast<T&>(c).*Method)(arg);
        else return (static_cast<T&>(c).*Method)();
    }

    TypeInfo& info_;
};

class Registry {
public:
    // Registers T under the name scenes use. Registries live as long as the process. T may define static void describe(Describe<T>&)
    // and static void reset_statics() (run for every new game).
    template <class T>
    void add(std::string name) {
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
        info->hooks = hooks_of<T>();
        if constexpr (requires { T::reset_statics(); }) info->reset_statics = &T::reset_statics;
        if constexpr (requires(T& t) { t.fields_written(); })
            info->fields_written = [](Component& c) { static_cast<T&>(c).fields_written(); };
        if constexpr (requires(T& t, SceneCheck& r) { t.check(r); })
            info->check = [](Component& c, SceneCheck& r) { static_cast<T&>(c).check(r); };
        if constexpr (requires(Describe<T>& d) { T::describe(d); }) {
            Describe<T> d(*info);
            T::describe(d);
        }
        by_type_.insert_or_assign(std::type_index(typeid(T)), info.get());
        by_name_.emplace(info->name, info.get());
        types_.push_back(std::move(info));
    }

    const TypeInfo* find(std::string_view name) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }
    void reset_statics() const;

    // The info this registry holds for T (its latest registration), or nullptr for a type it
    // does not know (test helpers). Each registry answers for itself: tests make their own.
    template <class T>
    const TypeInfo* info_of() const {
        return find(typeid(T));
    }
    const TypeInfo* find(const std::type_info& type) const;

private:
    // Looked up by string_view without building a string: scenes name a type per component.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    std::vector<std::unique_ptr<TypeInfo>> types_;  // in registration order
    std::unordered_map<std::string, const TypeInfo*, NameHash, std::equal_to<>> by_name_;
    std::unordered_map<std::type_index, const TypeInfo*> by_type_;
};

// The engine's own scene types: the UI widgets, the physics bodies and colliders, Animator,
// AudioSource, navigation, and the rendering components.
void register_engine_types(Registry& registry);

}  // namespace rb
