#pragma once
// Shows and hides its own entity from buttons: a menu screen that other screens' buttons open
// and close.

#include "engine/registry.h"

namespace rb {

class Panel : public Component {
public:
    void show();
    void hide();
    void toggle();

    static void describe(Describe<Panel>& d);
};

}  // namespace rb
