#pragma once
// Buying level types with cash, one after another in a fixed order and at fixed prices.

#include <cstdint>
#include <vector>

#include "engine/registry.h"
#include "engine/ui/label.h"

namespace rb {

class CashController : public Component {
public:
    // Price of the n-th purchase at index n - 1.
    std::vector<std::int32_t> Amount{1000, 1500, 2000, 5000, 8000, 10000, 12000, 15000, 18000, 20000};
    Ref<Label> cashtext;   // shows the cash total
    Ref<Label> paneltext;  // the refusal panel's message
    Ref<Entity> panel;     // the refusal panel

    // Before the first frame: the cash label.
    void start() override;

    // `levelnumber` is the type's 1-based place in the buying order: only the next one can be
    // bought, and only with at least its price in cash. A refusal shows the panel and stores nothing.
    void Unlock(std::int32_t levelnumber);
    void PanelbUTTON();

    static void describe(Describe<CashController>& d);

private:
    void refuse(std::string message);
};

}  // namespace rb
