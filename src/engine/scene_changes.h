#pragma once
// The one count of changes to scene objects, which every cache that reads the scenes compares
// against. Each change says what happened (SceneChange); the table in scene_changes.cpp says
// which scopes it reaches (ChangeScope); each scope keeps the count at its last change. A cache
// keeps the stamp of the scopes it depends on from when it was filled and stays right for as
// long as that stamp is unchanged.
//
//   scope        reached when                                      read by
//   makeup       an entity joins a scene, leaves it, moves in the  Scenes::generation: the tag
//                hierarchy, turns active or inactive in it or is   lookups, the render lists,
//                retagged; a component is added                    the pending starts
//   shape        an entity gains a child or a component, leaves    the state digest's memo
//                its parent or the top level, its own active flag
//                or a component's enabled flag is switched
//   start_gates  a component that has not started is switched on   the pending starts
//                or off
//   poses        a local pose is set, or an entity changes parent  Transform::version (so
//                                                                  world_version), the physics
//                                                                  world's pose checks, the
//                                                                  state digest's memo
//
// A new hierarchy operation notes what it did, once, before any hook can look; the table, not
// the operation, decides which caches hear of it. The count is process-wide: every stamp is
// larger than every one given before, so two scene sets never share a value of a scope at
// different contents. One game loop changes scenes; no threads share it.

#include <array>
#include <cstdint>

namespace rb {

enum class SceneChange : std::uint8_t {
    joined,              // an entity joined a scene (a scene opens, a copy is made)
    left,                // an entity was removed from its scene
    detached,            // an entity left its parent or the top level (a move, a removal, a scene closing)
    child_added,         // an entity gained a child, or a scene a top-level entity
    activity,            // an entity turned active or inactive in its scene
    own_flag,            // an entity's own active flag was switched
    tag,                 // an entity took another tag
    component_added,     // an entity gained a component
    component_switched,  // a component that has started was switched on or off
    unstarted_switched,  // a component that has not started was switched on or off
    pose,                // a local pose was set, or an entity changed parent
    count
};

enum class ChangeScope : std::uint8_t { makeup, shape, start_gates, poses, count };

class SceneChanges {
public:
    // Takes the next count and stamps every scope `change` reaches with it.
    static void note(SceneChange change);
    // A pose change, on its own path since physics and look-ats set poses every step: the stamp.
    static std::uint64_t note_pose() { return stamps_[static_cast<std::size_t>(ChangeScope::poses)] = ++count_; }
    // The count at the last change that reached `scope` (0 before any did).
    static std::uint64_t stamp(ChangeScope scope) { return stamps_[static_cast<std::size_t>(scope)]; }
    // The count at the last change that reached either scope.
    static std::uint64_t stamp(ChangeScope a, ChangeScope b) { return stamp(a) > stamp(b) ? stamp(a) : stamp(b); }

    // Bit s is set when a change reaches scope s.
    static std::uint8_t scopes_of(SceneChange change);

private:
    static inline std::uint64_t count_ = 0;
    static inline std::array<std::uint64_t, static_cast<std::size_t>(ChangeScope::count)> stamps_{};
};

}  // namespace rb
