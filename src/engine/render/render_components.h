#pragma once
// The renderers, terrain tiles, lights and cameras of a game's scenes. Each registers itself
// when it wakes and leaves when it is destroyed, as bodies join the physics world, so drawing a
// frame visits them without walking the scenes. The lists keep hierarchy order (the order a walk
// of the active entities meets them, components in their entity's order); it is found again, by
// one walk, only when the scenes' make-up changed (Scenes::generation()) or one joined or left.

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace rb {

class Camera;
class Component;
class Entity;
class Light;
class ParticleEmitter;
class Renderer;
class Scenes;
class Terrain;

class RenderComponents {
public:
    // At its wake / its destruction.
    void add(Renderer& r);
    void add(Terrain& t);
    void add(Light& l);
    void add(ParticleEmitter& p);
    void add(Camera& c);
    void remove(Renderer& r);
    void remove(Terrain& t);
    void remove(Light& l);
    void remove(ParticleEmitter& p);
    void remove(Camera& c);

    // Visits the enabled ones on active entities in hierarchy order, without allocating once the
    // order is known; `visit` returns false to stop.
    template <class Visit>
    void visit_renderers(const Scenes& scenes, Visit&& visit) {
        visit_enabled(scenes, renderers_, visit);
    }
    template <class Visit>
    void visit_terrains(const Scenes& scenes, Visit&& visit) {
        visit_enabled(scenes, terrains_, visit);
    }
    template <class Visit>
    void visit_lights(const Scenes& scenes, Visit&& visit) {
        visit_enabled(scenes, lights_, visit);
    }
    template <class Visit>
    void visit_emitters(const Scenes& scenes, Visit&& visit) {
        visit_enabled(scenes, emitters_, visit);
    }

    // The camera that draws the frame (see rb::active_camera): the order is the cached one;
    // enabled flags and depths, which change without the scenes' make-up, are read at each call.
    Camera* active_camera(const Scenes& scenes);

private:
    template <class T>
    struct List {
        std::unordered_set<const Component*> members;
        std::vector<T*> ordered;  // the members on active entities, in hierarchy order
        const Scenes* scenes = nullptr;
        std::uint64_t generation = 0;
        bool dirty = true;
    };

    template <class T>
    static void join(List<T>& list, const Component& c);
    template <class T>
    static void leave(List<T>& list, const Component& c);
    template <class T, class Visit>
    static void visit_enabled(const Scenes& scenes, List<T>& list, Visit& visit) {
        order(scenes, list);
        for (T* c : list.ordered)
            if (c->enabled() && !visit(*c)) return;
    }
    template <class T>
    static void order(const Scenes& scenes, List<T>& list);
    template <class T>
    static void collect(const Entity& e, List<T>& list);

    List<Renderer> renderers_;
    List<Terrain> terrains_;
    List<Light> lights_;
    List<ParticleEmitter> emitters_;
    List<Camera> cameras_;
};

}  // namespace rb
