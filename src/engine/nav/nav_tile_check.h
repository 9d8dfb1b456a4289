#pragma once
// Checks Detour tile data read back from the mesh cache before Detour sees it. Detour trusts a
// tile's header: a negative or inflated count makes it read and write past the data, and a
// polygon naming a vertex or neighbour it does not have sends queries out of the tile. A cache
// file whose length and hash were made to fit passes the cache's own checks, so the tile itself
// is checked: its layout against its size, every index against its count, its polygons'
// neighbours and detail meshes against what Detour's queries take for granted, and its bounds
// and agent sizes against what this build would have made from its input.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/nav/nav_mesh_builder.h"

namespace rb {

// "" when `data` is one ground tile laid out as Detour lays it out, every index within its
// count, for agents of `settings`, over walkable ground whose input triangles span `lo`…`hi`;
// otherwise what is wrong with it.
std::string nav_tile_fault(const std::vector<unsigned char>& data, const glm::vec3& lo, const glm::vec3& hi,
                           const NavBuildSettings& settings);

}  // namespace rb
