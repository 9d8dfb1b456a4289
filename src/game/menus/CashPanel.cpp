/*
 * The click deactivates the component's own entity; nothing here reactivates it.
 */
#include "game/menus/CashPanel.h"

#include "engine/entity.h"

namespace rb {

void CashPanel::Click() { entity().set_active(false); }

void CashPanel::describe(Describe<CashPanel>& d) { d.handler<&CashPanel::Click>("Click"); }

}  // namespace rb
