#pragma once
// The open scene's navigation: the mesh built with Recast from the solid colliders under every
// NavSurface when a scene opens, and the Detour crowd that moves every NavAgent (with avoidance
// between agents) in the frame's navigation step. Reached as game().navigation().
//
// Built meshes are kept in a cache folder (see NavMeshCache) keyed by a hash of their input, so
// only the first opening of a scene pays for the build.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/nav/nav_mesh_builder.h"

namespace rb {

class Entity;
class Log;
class NavAgent;
class PhysicsWorld;

class Navigation {
public:
    explicit Navigation(Log& log);
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // Where built meshes are kept; empty keeps none (every opening builds).
    void set_cache_dir(std::filesystem::path dir);
    const NavBuildSettings& settings() const;

    enum class MeshSource { none, built, cache };
    struct BuildReport {
        MeshSource source = MeshSource::none;
        int polygons = 0;
        double seconds = 0.0;  // building or reading, hashing included
        std::string problem;   // why there is no mesh; "" when there is one
    };

    // When a scene has opened, after every wake and before the first start: the mesh of the solid
    // colliders under every enabled NavSurface on an active entity of `roots`.
    bool build_scene(const std::vector<std::unique_ptr<Entity>>& roots, const PhysicsWorld& physics);
    // Replaces the mesh with one built from world-space triangles (or read from the cache). Every
    // agent leaves the crowd and is placed again at its next step. False when nothing walkable
    // came out, with the reason in last_build().
    bool build(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices);
    // No mesh: every agent is off it.
    void clear();
    bool has_mesh() const;
    const BuildReport& last_build() const;

    // The closest point of the mesh no farther than `max_distance` [m] from `point`.
    std::optional<glm::vec3> nearest_point(const glm::vec3& point, float max_distance) const;

    // The frame's navigation step: agents take their destinations, the crowd moves them, their
    // entities follow. Runs after update, before the animation step and timed sequences.
    void step(float dt);

    // How many agents the step moved last frame (in the crowd).
    int agents_on_mesh() const;
    // How many agents Detour's crowd holds (tests: one per agent on the mesh, none left behind).
    int crowd_size() const;

    // Re-routing an agent whose destination keeps moving (a chase) costs a path search, and the
    // crowd finishes only a few long searches per frame, so a small move of an already routed
    // destination waits for the agent's turn (every `retarget_period` frames, agents spread over
    // them) unless it moved farther than `retarget_distance` from the point being routed to.
    static constexpr int retarget_period = 8;
    static constexpr float retarget_distance = 1.0f;  // [m]
    // An agent farther than this from the mesh is not on it.
    static constexpr float max_placement_distance = 2.0f;  // [m]

private:
    friend class NavAgent;
    struct Impl;

    void add(NavAgent& agent);
    void remove(NavAgent& agent);
    void leave_crowd(NavAgent& agent);
    // Puts an enabled agent that is off the crowd onto the mesh at its entity's position; false
    // when it stands farther than max_placement_distance from it.
    bool place(NavAgent& agent);
    void warn(const NavAgent& agent, const std::string& what) const;

    std::unique_ptr<Impl> impl_;
};

}  // namespace rb
