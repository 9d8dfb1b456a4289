#pragma once
// Cross-promotion: one of the screen's promotion buttons, chosen at random at every start, each
// opening its product's store page.

#include <vector>

#include "engine/registry.h"
#include "engine/ui/button.h"

namespace rb {

class MyAds : public Component {
public:
    std::vector<Ref<Button>> uibuttons;

    void start() override { Allfalse(); }

    void adpebble();
    void adlumen();
    void adcinder();
    void adquartz();
    // Hides every button, then shows one drawn uniformly.
    void Allfalse();

    static void describe(Describe<MyAds>& d);

private:
    void open_setting(const char* key);
};

}  // namespace rb
