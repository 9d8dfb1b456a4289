#pragma once
// A second label with the cash total, as it stood when its scene opened.

#include "engine/registry.h"
#include "engine/ui/label.h"

namespace rb {

class CashView : public Component {
public:
    Ref<Label> cashText;

    // Before the first frame; a purchase later in the scene does not refresh it.
    void start() override;

    static void describe(Describe<CashView>& d);
};

}  // namespace rb
