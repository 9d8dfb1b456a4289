#pragma once
// A close button's target: switches off the panel this component sits on.

#include "engine/registry.h"

namespace rb {

class CashPanel : public Component {
public:
    void Click();

    static void describe(Describe<CashPanel>& d);
};

}  // namespace rb
