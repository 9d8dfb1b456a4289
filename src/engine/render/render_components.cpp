/*
 * Keeps one list per kind of render component and visits each in hierarchy order. add() and
 * remove() change the unordered member set and mark the list dirty; order() rebuilds the ordered
 * pointers on the next visit, walking the scenes through collect().
 */
#include "engine/render/render_components.h"

#include "engine/entity.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/renderer.h"
#include "engine/render/terrain.h"
#include "engine/scenes.h"

namespace rb {

template <class T>
void RenderComponents::join(List<T>& list, const Component& c) {
    list.members.insert(&c);
    list.dirty = true;
}

template <class T>
void RenderComponents::leave(List<T>& list, const Component& c) {
    // A component that never joined costs no rebuild. For a member, the mark makes order() discard
    // the old pointers before the next visit reads them.
    if (list.members.erase(&c)) list.dirty = true;
}

void RenderComponents::add(Renderer& r) { join(renderers_, r); }
void RenderComponents::add(Terrain& t) { join(terrains_, t); }
void RenderComponents::add(Light& l) { join(lights_, l); }
void RenderComponents::add(ParticleEmitter& p) { join(emitters_, p); }
void RenderComponents::add(Camera& c) { join(cameras_, c); }
void RenderComponents::remove(Renderer& r) { leave(renderers_, r); }
void RenderComponents::remove(Terrain& t) { leave(terrains_, t); }
void RenderComponents::remove(Light& l) { leave(lights_, l); }
void RenderComponents::remove(ParticleEmitter& p) { leave(emitters_, p); }
void RenderComponents::remove(Camera& c) { leave(cameras_, c); }

Camera* RenderComponents::active_camera(const Scenes& scenes) {
    Camera* best = nullptr;
    auto deepest = [&](Camera& camera) {
        // Strictly greater, so among equal depths the first in hierarchy order wins: depths 0, 1,
        // 1 pick the second camera. Null when none is enabled.
        if (!best || camera.depth > best->depth) best = &camera;
        return true;
    };
    visit_enabled(scenes, cameras_, deepest);
    return best;
}

template <class T>
void RenderComponents::order(const Scenes& scenes, List<T>& list) {
    if (!list.dirty && list.scenes == &scenes && list.generation == scenes.generation()) return;
    list.dirty = false;
    list.scenes = &scenes;
    list.generation = scenes.generation();
    list.ordered.clear();
    // With no members the walk is skipped.
    if (list.members.empty()) return;
    for (const auto& root : scenes.roots()) collect(*root, list);
}

template <class T>
void RenderComponents::collect(const Entity& e, List<T>& list) {
    // An inactive entity cuts off its whole subtree.
    if (!e.active_in_scene()) return;
    for (const auto& c : e.components())
        if (list.members.count(c.get())) list.ordered.push_back(static_cast<T*>(c.get()));
    for (const auto& child : e.children()) collect(*child, list);
}

// The header's visit templates call order() while its body is here, so each kind needs its
// instantiation for other sources to link.
template void RenderComponents::order<Renderer>(const Scenes&, List<Renderer>&);
template void RenderComponents::order<Terrain>(const Scenes&, List<Terrain>&);
template void RenderComponents::order<Light>(const Scenes&, List<Light>&);
template void RenderComponents::order<ParticleEmitter>(const Scenes&, List<ParticleEmitter>&);
template void RenderComponents::order<Camera>(const Scenes&, List<Camera>&);

}  // namespace rb
