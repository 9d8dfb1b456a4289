#pragma once
// Base of every behaviour. The engine calls the hooks below; all are optional.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/component_pool.h"
#include "engine/ref.h"
#include "engine/sequence.h"

namespace rb {

class Collider;
class Entity;
class Game;
class Transform;
struct TypeInfo;

// Which hooks a type overrides, so frame steps visit only the components that have them.
enum Hook : std::uint8_t { hook_physics = 1, hook_update = 2, hook_late = 4, hook_gui = 8 };

class Component : public Object {
public:
    ~Component() override;
    // Components live in shared slabs (see ComponentPool); the sized delete frees the dynamic type.
    static void* operator new(std::size_t size) { return ComponentPool::allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { ComponentPool::release(block, size); }

    // The hooks are defined out of line on purpose: an inline empty body invites the compiler to
    // guess it in every frame step, and the step lists hold only components that override it.

    // When the component's entity is first active in a scene (at once for a copy made during a frame).
    virtual void wake();
    // After wake, and whenever the component or its entity is switched on again.
    virtual void on_enable();
    // Once, before the first physics step or update of the component.
    virtual void start();
    // Every fixed step (0.02 s of game time), before the physics world steps.
    virtual void physics_step();
    // Once per frame.
    virtual void update();
    // Once per frame, after every other frame step.
    virtual void late_update();
    // Once per GUI pass.
    virtual void gui();
    // When the component or its entity is switched off, and before removal.
    virtual void on_disable();
    // When the entity is removed or its scene closes; the last hook.
    virtual void on_destroy();

    // Contact reports, after each physics step and before the next, to every component of the
    // collider's entity (disabled ones too) and of the entity of the body it belongs to.
    // `other` is the other collider. Two solid colliders began touching (one on a dynamic body):
    virtual void collision_enter(Collider& other);
    // A trigger and another collider began to overlap, overlap still (every later step), or no
    // longer do (also at once when the other side leaves the world):
    virtual void trigger_enter(Collider& other);
    virtual void trigger_stay(Collider& other);
    virtual void trigger_exit(Collider& other);

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);

    Entity& entity() const { return *entity_; }
    Transform& transform() const;
    Game& game() const;
    // Null for types no registry knows.
    const TypeInfo* type() const { return type_; }

    // Runs the sequence up to its first wait now; it goes on in the frame's sequence step while
    // the entity stays active in the scene (switching it off ends its sequences).
    void start_sequence(Sequence sequence);
    // Calls Method after `seconds` of game time, in the frame's sequence step.
    template <auto Method>
    void call_later(float seconds) {
        add_delayed(seconds, [](Component& c) { (static_cast<owner_of<decltype(Method)>&>(c).*Method)(); });
    }
    // Calls `function` with this component after `seconds` of game time, in the frame's
    // sequence step. Made from inside a delayed call, it counts from the time that call was due,
    // so a chain of calls does not drift with the frame rate.
    void call_later_with(float seconds, void (*function)(Component&));

private:
    friend class Entity;
    friend class Scenes;
    friend class Registry;

    template <class M>
    struct owner_of_t;
    template <class C>
    struct owner_of_t<void (C::*)()> {
        using type = C;
    };
    template <class M>
    using owner_of = typename owner_of_t<M>::type;

    struct DelayedCall {
        double due;
        void (*call)(Component&);
    };

    void add_delayed(float seconds, void (*call)(Component&));
    // Resumes due sequences and delayed calls; false once nothing is left pending.
    bool run_timed(double now, std::uint64_t frame);
    void refresh_runs();

    Entity* entity_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::uint8_t hooks_ = 0;
    bool enabled_ = true;
    bool woke_ = false;
    bool enable_delivered_ = false;  // on_enable ran and on_disable has not
    bool started_ = false;
    bool destroyed_ = false;
    bool runs_ = false;  // started, enabled, active in the scene, not removed: gets frame steps
    bool timed_listed_ = false;
    std::vector<Sequence> sequences_;
    std::vector<DelayedCall> delayed_;
};

template <class T>
constexpr std::uint8_t hooks_of() {
    std::uint8_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::physics_step), void (Component::*)()>) mask |= hook_physics;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) mask |= hook_update;
    if constexpr (!std::is_same_v<decltype(&T::late_update), void (Component::*)()>) mask |= hook_late;
    if constexpr (!std::is_same_v<decltype(&T::gui), void (Component::*)()>) mask |= hook_gui;
    return mask;
}

}  // namespace rb
