#include "engine/render/terrain.h"

#include "engine/render/scene_walk.h"

namespace rb {

void Terrain::describe(Describe<Terrain>& d) {
    d.field<&Terrain::size>("size");
    d.field<&Terrain::heights>("heights");
    d.field<&Terrain::texture>("texture");
    d.field<&Terrain::color>("color");
}

Terrain* active_terrain(const Scenes& scenes) {
    Terrain* found = nullptr;
    for_each_active<Terrain>(scenes, [&](Terrain& terrain) {
        found = &terrain;
        return false;
    });
    return found;
}

}  // namespace rb
