#include "game/fx/CWaterMovement.h"

#include <cmath>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/render/renderer.h"

namespace rb {

void CWaterMovement::update() {
    Renderer* renderer = entity().get_component<Renderer>();
    if (!renderer) {
        if (!warned_) {
            warned_ = true;
            game().log().warning("CWaterMovement on " + entity().name() + " has no renderer; nothing scrolls");
        }
        return;
    }
    // In double: game time grows without bound and a float would step visibly after some hours.
    const double t = game().clock().time() * static_cast<double>(speed);
    double p = std::fmod(t, 200.0);
    if (p < 0.0) p += 200.0;  // a negative speed runs the same wave backwards
    const float w = static_cast<float>(p <= 100.0 ? p : 200.0 - p);
    renderer->texture_offset = glm::vec2(w * 0.15f, w * 0.15f);
    renderer->texture_scale = glm::vec2(waveScale, waveScale);
}

void CWaterMovement::describe(Describe<CWaterMovement>& d) { d.field<&CWaterMovement::speed>("speed"); }

}  // namespace rb
