#pragma once
// The open scene and everything that happens to scene objects: opening scenes by build index,
// copies of templates, removal (at the end of the frame, or after a delay), survivors across
// scene changes, finding by path and tag, and the frame loop with its fixed order.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/entity.h"
#include "engine/scene_changes.h"
#include "engine/value_type.h"

namespace rb {

class Game;
class SceneLibrary;

class Scenes {
public:
    Scenes(Game& game, const SceneLibrary& library);
    ~Scenes();
    Scenes(const Scenes&) = delete;
    Scenes& operator=(const Scenes&) = delete;

    // Build index of the open scene; -1 before the first scene opened and after closing.
    int index() const { return index_; }
    bool has_scene(int index) const;
    // Opens a scene at once (the game's own start). False, with an error line, when the build has
    // no scene with that index.
    bool open_now(int index);
    // Opens a scene at the end of the current frame. An index with no scene is reported at once
    // and leaves the open scene as it is.
    void request_open(int index);
    // Removes every entity, survivors included (quitting).
    void close();

    // A copy of a template at a world pose, under `parent` when given. An active copy wakes at once
    // and starts before its first step. While a scene closes (the hooks of a scene change or of
    // quitting) no copy is made: the result is null and a warning names the template.
    Entity* instantiate(TemplateRef source, const glm::vec3& position, const glm::quat& rotation,
                        Entity* parent = nullptr);
    Entity* instantiate(TemplateRef source, Entity* parent = nullptr);
    // Removes the entity and its children at the end of the frame in which `delay` [s of game
    // time, >= 0] has passed.
    void remove(Entity& entity, float delay = 0.0f);
    // The entity's top-level ancestor outlives scene changes from now on.
    void keep_on_scene_change(Entity& entity);

    // Names joined by '/' from a top-level entity; the first match in hierarchy order.
    Entity* find(std::string_view path) const;
    // The first active entity with the tag, in hierarchy order; null when none. Every creature
    // asks for its target each frame, so the answer is kept until the make-up changes.
    Entity* find_by_tag(std::string_view tag) const;
    // How many active entities carry the tag.
    int count_by_tag(std::string_view tag) const;
    const std::vector<std::unique_ptr<Entity>>& roots() const { return roots_; }

    // Changes whenever the make-up of a scene may have: an entity joins, leaves, moves in the
    // hierarchy, is switched on or off in the scene or takes another tag, or a component is
    // added. Poses, field values and switching components on or off do not count (terrain
    // tiles are switched every frame). It is the stamp of SceneChanges' makeup scope, so every
    // value is new: a lookup kept with the value it was made at (and the scene set it was made
    // in) stays right for as long as the value is the same (the tag lookups, the cameras).
    std::uint64_t generation() const { return SceneChanges::stamp(ChangeScope::makeup); }

    // One frame, in the order docs/adding-a-component.md writes down (see frame() itself).
    void frame(float real_dt);
    std::uint64_t frame_number() const { return frame_; }

    Game& game() const { return game_; }
    const SceneLibrary& library() const { return library_; }

    // --- what entities and components tell the scene set (LifecycleKey) ---

    // An entity in a scene gained a component: the component joins the frame's lists, and wakes
    // at once when the entity is active.
    void component_added(Component& component, LifecycleKey);
    // The entity turned active or inactive in the scene.
    void activity_changed(Entity& entity, LifecycleKey);
    // The component has sequences or delayed calls pending.
    void list_timed(Component& component, LifecycleKey);
    // Sequences that ended (their entity was switched off or removed), kept until the end of the
    // frame since one of them may be running.
    void keep_until_frame_end(std::vector<Sequence>& ended, LifecycleKey);
    // Takes the entity out of its parent's children or the top level.
    std::unique_ptr<Entity> detach(Entity& entity, LifecycleKey);
    void adopt_root(std::unique_ptr<Entity> root, LifecycleKey);

private:
    struct Removal {
        Ref<Entity> entity;
        double due;
    };
    struct TagLookup {
        std::string tag;
        std::uint64_t generation = 0;  // 0: empty
        Ref<Entity> found;
    };

    std::vector<Component*>& steps(Hook hook) { return steps_[static_cast<std::size_t>(hook)]; }
    void list_steps(Component& component);
    Entity* make_copy(TemplateRef source, Entity* parent, const glm::vec3* position, const glm::quat* rotation);
    void join(Entity& entity, bool parent_active);
    void wake_tree(Entity& entity);
    void wake_components(Entity& entity);
    void run_pending_starts();
    template <Hook H>
    void run_step();
    void run_timed();
    void end_of_frame();
    void run_due_removals();
    void destroy_tree(Entity& entity);
    void run_destroy_hooks(Entity& entity);
    void collect_garbage();
    void open_scene(int index);
    void close_scene(bool keep_survivors);

    Game& game_;
    const SceneLibrary& library_;
    int index_ = -1;
    bool closing_ = false;  // the hooks of a closing scene are running
    int pending_open_ = -1;
    std::uint64_t frame_ = 0;
    double physics_time_ = 0.0;  // [s of game time] not yet stepped
    std::vector<std::unique_ptr<Entity>> roots_;
    std::array<std::vector<Component*>, hook_count> steps_;  // by Hook: the components whose type overrides it
    std::vector<Component*> pending_start_;
    std::vector<Ref<Component>> timed_;
    std::vector<Removal> removals_;
    std::vector<std::unique_ptr<Entity>> graveyard_;  // removed this frame, freed after the lists drop them
    std::vector<Sequence> stopped_sequences_;  // ended during the frame, freed at its end
    // The pending starts were all looked at when the makeup and start-gate stamps were this, and
    // none could start.
    std::uint64_t starts_checked_ = 0;
    // The last few tags asked for, each with its answer; the oldest gives way to a new tag.
    mutable std::array<TagLookup, 4> tag_lookups_;
    mutable std::size_t next_tag_lookup_ = 0;
};

}  // namespace rb
