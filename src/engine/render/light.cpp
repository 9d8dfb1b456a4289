#include "engine/render/light.h"

#include "engine/game.h"

namespace rb {

void Light::wake() { game().render_components().add(*this); }

void Light::on_destroy() { game().render_components().remove(*this); }

void Light::describe(Describe<Light>& d) {
    d.field<&Light::color>("color");
    d.field<&Light::intensity>("intensity");
    d.field<&Light::ambient>("ambient");
}

Light* active_light(const Scenes& scenes) {
    Light* found = nullptr;
    scenes.game().render_components().visit_lights(scenes, [&](Light& light) {
        found = &light;
        return false;
    });
    return found;
}

}  // namespace rb
