#pragma once
// What the navigation keeps of one registered NavAgent between its steps: the agent's place in
// the Detour crowd and the navigation's own notes about it. Made when the agent wakes and freed
// when it is destroyed (or its navigation is); only Navigation writes it. No Detour type shows.

#include <cstdint>

#include <glm/vec3.hpp>

namespace rb {

class NavAgent;

struct NavAgentRecord {
    NavAgent* agent = nullptr;
    int crowd_index = -1;       // -1: not in the crowd
    std::uint32_t serial = 0;   // spreads re-routing over frames
    glm::vec3 written{0.0f};    // where the last step put the entity; anything else is a move by code
    glm::vec3 taken{0.0f};      // the destination as last taken; a different field value was written by a script
    glm::vec3 routed_to{0.0f};  // the destination the crowd walks the agent to (or it arrived at)
    glm::vec3 hold{0.0f};       // where a held agent stays
    glm::vec3 velocity{0.0f};   // [m/s] of the last step; zero once it left the crowd
    float closest = 1e30f;      // [m] nearest it came to its goal since routed
    int stalled_frames = 0;     // steps since it last came closer
    // speed, acceleration, radius, height, stopping distance as the crowd has them
    float applied[5] = {-1, -1, -1, -1, -1};
    bool warned_off_mesh = false;
};

}  // namespace rb
