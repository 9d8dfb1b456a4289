// Every engine component type that scenes can name, on one screen.
#include "engine/registry.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "engine/render/terrain.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/rect.h"

namespace rb {

void register_engine_types(Registry& registry) {
    registry.add<Label>("Label");
    registry.add<Image>("Image");
    registry.add<Button>("Button");
    registry.add<Panel>("Panel");
    registry.add<Rect>("Rect");
    registry.add<Camera>("Camera");
    registry.add<Renderer>("Renderer");
    registry.add<Light>("Light");
    registry.add<Terrain>("Terrain");
}

}  // namespace rb
