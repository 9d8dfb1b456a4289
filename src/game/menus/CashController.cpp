/*
 * Spends the stored cash on the next level type in a fixed order. The preferences hold both the
 * cash total and the number of types bought, and Unlock checks the order, the price and the cash
 * before it writes either. A refusal goes to the panel, which stays up until PanelbUTTON closes
 * it.
 */
#include "game/menus/CashController.h"

#include <string>

#include "engine/game.h"
#include "game/menus/cash_label.h"
#include "game/menus/levelUnlockSystem.h"
#include "game/state/StringKeys.h"
#include "game/state/table_entry.h"

namespace rb {

void CashController::start() {
    if (Label* label = cashtext.get()) label->text = cash_label(game().prefs().get_int(StringKeys::Key_CashtOTAL, 0));
}

void CashController::Unlock(std::int32_t levelnumber) {
    Prefs& prefs = game().prefs();
    const std::int32_t bought = prefs.get_int(StringKeys::Key_Level_TypeOverAll, 0);
    const std::int32_t cash = prefs.get_int(StringKeys::Key_CashtOTAL, 0);
    game().log().info(std::to_string(bought) + "current");
    game().log().info(std::to_string(levelnumber) + "levelNumber");

    // With 2 types bought only 3 passes, and its price is Amount[2], 2000: 2500 in cash leaves
    // 500, while 1800 is refused as 200 short. The sum is 64-bit so that the largest stored count
    // cannot overflow.
    if (static_cast<std::int64_t>(levelnumber) != static_cast<std::int64_t>(bought) + 1) {
        refuse("Need To Unlock Level Number  " + std::to_string(levelnumber) + "  First");
        return;
    }
    const auto price = table_entry(Amount, bought);
    if (!price) {
        game().log().warning("CashController has no price for purchase " + std::to_string(levelnumber) +
                             "; nothing is bought");
        return;
    }
    // 64-bit, so that no stored total can overflow the comparison or the shortfall; what is left
    // lies between 0 and the stored total, so it fits again.
    const std::int64_t left = static_cast<std::int64_t>(cash) - *price;
    if (left < 0) {
        refuse("Need More  " + std::to_string(-left) + " Cash To Unlock ");
        return;
    }
    // The count must be stored before LevelUnlockMain runs, because that method reads it back from
    // the preferences to decide which locks to open.
    prefs.set_int(StringKeys::Key_Level_TypeOverAll, bought + 1);
    if (levelUnlockSystem* screen = levelUnlockSystem::instance.get()) screen->LevelUnlockMain();
    prefs.set_int(StringKeys::Key_CashtOTAL, static_cast<std::int32_t>(left));
    if (Label* label = cashtext.get()) label->text = cash_label(left);
}

// Panel and label are handled separately, so a missing one does not stop the other.
void CashController::refuse(std::string message) {
    if (Entity* p = panel.get()) p->set_active(true);
    if (Label* label = paneltext.get()) label->text = std::move(message);
}

void CashController::PanelbUTTON() {
    if (Entity* p = panel.get()) p->set_active(false);
}

void CashController::describe(Describe<CashController>& d) {
    d.field<&CashController::Amount>("Amount");
    d.field<&CashController::cashtext>("cashtext");
    d.field<&CashController::paneltext>("paneltext");
    d.field<&CashController::panel>("panel");
    d.handler<&CashController::Unlock>("Unlock");
    d.handler<&CashController::PanelbUTTON>("PanelbUTTON");
}

}  // namespace rb
