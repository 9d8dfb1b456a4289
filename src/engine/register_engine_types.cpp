// Every engine component type that scenes can name, on one screen.
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_surface.h"
#include "engine/registry.h"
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
    registry.add<NavSurface>("NavSurface");
    registry.add<NavAgent>("NavAgent");
}

}  // namespace rb
