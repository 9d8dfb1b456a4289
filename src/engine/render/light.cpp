/*
 * Picks the light for a frame by stopping the scene walk at its first hit, and lists the fields a
 * scene may set.
 */
#include "engine/render/light.h"

#include "engine/render/scene_walk.h"

namespace rb {

void Light::describe(Describe<Light>& d) {
    d.field<&Light::color>("color");
    d.field<&Light::intensity>("intensity");
    d.field<&Light::ambient>("ambient");
}

Light* active_light(const Scenes& scenes) {
    Light* found = nullptr;
    for_each_active<Light>(scenes, [&](Light& light) {
        found = &light;
        return false;
    });
    return found;
}

}  // namespace rb
