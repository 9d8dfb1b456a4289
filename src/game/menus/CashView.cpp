/*
 * Writes the stored cash total into a label once at start, with 0 when none is stored.
 */
#include "game/menus/CashView.h"

#include "engine/game.h"
#include "game/menus/cash_label.h"
#include "game/state/StringKeys.h"

namespace rb {

void CashView::start() {
    if (Label* label = cashText.get()) label->text = cash_label(game().prefs().get_int(StringKeys::Key_CashtOTAL, 0));
}

void CashView::describe(Describe<CashView>& d) { d.field<&CashView::cashText>("cashText"); }

}  // namespace rb
