#pragma once
// Base of every behaviour. The engine calls the hooks below; all are optional. When each runs,
// and the phases a component goes through, are written once in docs/adding-a-component.md
// ("Hooks and when they run"); Component::transition is the one place that follows them.

#include <array>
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

// The frame steps a type may override, in the order a frame runs them. Only the components
// whose type overrides a step are visited in it (see hooks_of).
enum class Hook : std::uint8_t { physics_step, update, late_update, gui, count };
inline constexpr std::size_t hook_count = static_cast<std::size_t>(Hook::count);
// The bit of `hook` in a type's hook mask.
constexpr std::uint8_t hook_bit(Hook hook) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(hook)); }

// Where a component stands in its life. It only moves forward: built → woken → started →
// removed; a removal may come in any phase.
enum class Phase : std::uint8_t {
    built,    // made; its entity was never active in a scene, so no hook has run
    woken,    // wake ran; start waits until it is enabled on an active entity
    started,  // start ran; it gets frame steps while it runs()
    removed,  // its entity was removed or its scene closed: no hook runs any more
};

// What happened to a component, for Component::transition.
enum class Transition : std::uint8_t {
    wake,        // its entity is active in the scene: wakes it if it never woke, then on_enable
    switched,    // its own enabled flag changed: on_enable or on_disable when it is awake on an active entity
    entity_off,  // its entity stopped being active in the scene: its sequences end, on_disable
    start,       // the pending starts chose it
    leave,       // its entity is being removed: on_disable, before any component of the tree is removed
    remove,      // its entity is removed: the last hook, on_destroy, when it woke
};

// Opens the lifecycle calls of components, entities and the scene set to the three of them, and
// to nothing else: game code switches flags (set_enabled, set_active) and the transitions follow.
class LifecycleKey {
    friend class Component;
    friend class Entity;
    friend class Scenes;
    LifecycleKey() = default;
};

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
    Phase phase() const { return phase_; }
    // Started, enabled, on an entity active in the scene and not removed: it gets frame steps.
    bool runs() const { return runs_; }
    // Bit hook_bit(h) is set for each frame step h its type overrides.
    std::uint8_t hooks() const { return hooks_; }

    Entity& entity() const { return *entity_; }
    Transform& transform() const;
    Game& game() const;
    // Null for types no registry knows.
    const TypeInfo* type() const { return type_; }

    // Timing, for everything below: a delay counts from the time the timed step running now was
    // due (a delayed call, or a sequence resuming), and from the current game time anywhere
    // else, so a chain of waits or calls does not drift with the frame rate. What is due runs in
    // the frame's sequence step.

    // Runs the sequence up to its first wait now; it goes on in the frame's sequence step while
    // the entity stays active in the scene (switching it off ends its sequences). It resumes at
    // most once per frame.
    void start_sequence(Sequence sequence);
    // Calls Method after `seconds` of game time; also while the entity is switched off, until
    // it is removed.
    template <auto Method>
    void call_later(float seconds) {
        call_later(seconds, [](Component& c) { (static_cast<owner_of<decltype(Method)>&>(c).*Method)(); });
    }
    // Calls `function` with this component after `seconds` of game time, as above.
    void call_later(float seconds, void (*function)(Component&));
    // Runs `stages` as a chain of delayed calls: up to its first wait now, then each stage when
    // its wait is due, as a call_later made by the stage before would run (also while the
    // entity is switched off, several stages in one frame when they are due, in turn with the
    // component's other delayed calls).
    void call_later(Sequence stages);

    // --- the lifecycle, driven by Scenes and Entity ---

    // The one place a component's phase and its on_enable / on_disable state change; runs the
    // hooks the transition calls for, in the documented order.
    void transition(Transition what, LifecycleKey);
    // Puts the component on `entity`, before it can join a scene.
    void attach(Entity& entity, const TypeInfo* type, std::uint8_t hooks, LifecycleKey);
    // Resumes due sequences and delayed calls; false, once nothing is left pending or the
    // component was removed, when the frame's list of timed components lets go of it.
    bool run_timed(double now, std::uint64_t frame, LifecycleKey);

private:
    template <class M>
    struct owner_of_t;
    template <class C>
    struct owner_of_t<void (C::*)()> {
        using type = C;
    };
    template <class M>
    using owner_of = typename owner_of_t<M>::type;

    // A delayed call or a chain's next stage.
    struct Delayed {
        double due;                  // [s of game time] of a call; a chain's stage keeps its own
        void (*call)(Component&);    // null for a chain
        Sequence stages;
    };

    // When a delay asked for now counts from (see the timing rule above).
    double timed_origin() const;
    void list_timed();
    void end_sequences();
    void refresh_runs();

    Entity* entity_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::uint8_t hooks_ = 0;
    Phase phase_ = Phase::built;
    bool enabled_ = true;
    bool enable_delivered_ = false;  // on_enable ran and on_disable has not
    bool runs_ = false;              // a cache of the conditions runs() names, kept by refresh_runs
    bool timed_listed_ = false;      // in the scene set's list of components with timed work
    std::vector<Sequence> sequences_;
    std::vector<Delayed> delayed_;
};

template <class T>
constexpr std::uint8_t hooks_of() {
    std::uint8_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::physics_step), void (Component::*)()>) mask |= hook_bit(Hook::physics_step);
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) mask |= hook_bit(Hook::update);
    if constexpr (!std::is_same_v<decltype(&T::late_update), void (Component::*)()>) mask |= hook_bit(Hook::late_update);
    if constexpr (!std::is_same_v<decltype(&T::gui), void (Component::*)()>) mask |= hook_bit(Hook::gui);
    return mask;
}

}  // namespace rb
