/*
 * Boards passengers at the bus door. AnimalController walks them here while isbusparked is set,
 * which CollissionController does after the parking hold; entering the trigger then removes the
 * passenger, updates PassengerManager and pays through UIManager.
 */
#include "game/play/BusGate.h"

#include <string>

#include "engine/game.h"
#include "engine/physics/collider.h"
#include "engine/ui/label.h"
#include "game/play/AnimalController.h"
#include "game/play/PassengerManager.h"
#include "game/play/UIManager.h"

namespace rb {

Ref<BusGate> BusGate::instance;

void BusGate::wake() {
    instance = this;
    isbusparked = false;
}

void BusGate::trigger_enter(Collider& other) {
    Entity& passenger = other.entity();
    // Other colliders, the ground for one, must not count as boarding.
    if (passenger.tag() != "STAG") return;
    // Read before the removal is asked for; the passenger's components live to the frame's end.
    const AnimalController* animal = passenger.get_component<AnimalController>();
    const std::int32_t cash = animal ? animal->cash : 0;
    game().scenes().remove(passenger);
    if (PassengerManager* manager = PassengerManager::Instance.get()) {
        // Counted off first, so the check sees the total without this passenger.
        manager->CurrentMinus();
        manager->PassengerCheck();
    }
    // A passenger without an AnimalController is counted but pays nothing.
    if (!animal) return;
    // The pop-up is optional: without a panel, template or label the cash is still added below. A
    // cash of 50 shows "+50".
    Entity* parent = panel.get();
    Entity* popup = parent ? game().scenes().instantiate(cashtext, parent) : nullptr;
    Entity* line = popup ? popup->child(0) : nullptr;
    if (Label* label = line ? line->get_component<Label>() : nullptr) label->text = "+" + std::to_string(cash);
    if (UIManager* ui = UIManager::instance.get()) ui->CashAdd(cash);
}

void BusGate::describe(Describe<BusGate>& d) {
    d.field<&BusGate::isbusparked>("isbusparked");
    d.field<&BusGate::cashtext>("cashtext");
    d.field<&BusGate::panel>("panel");
    d.handler<&BusGate::returnTarget>("returnTarget");
}

}  // namespace rb
