/*
 * Lets button bindings switch the panel's entity on and off; toggle inverts the entity's own flag,
 * whatever its parents' state.
 */
#include "engine/ui/panel.h"

#include "engine/entity.h"

namespace rb {

void Panel::show() { entity().set_active(true); }
void Panel::hide() { entity().set_active(false); }
void Panel::toggle() { entity().set_active(!entity().active_self()); }

void Panel::describe(Describe<Panel>& d) {
    d.handler<&Panel::show>("show");
    d.handler<&Panel::hide>("hide");
    d.handler<&Panel::toggle>("toggle");
}

}  // namespace rb
