#pragma once
// The privacy consent: its panel stays up until the player accepts once.

#include <string>

#include "engine/registry.h"

namespace rb {

class PrivacyPolicy : public Component {
public:
    Ref<Entity> panel;
    std::string privacy = "Privacy";  // key of the privacy consent (1 = accepted)

    // Before the first frame: a consent given earlier hides the panel at once.
    void start() override;

    void Accept();
    void Exit();
    void Police();

    static void describe(Describe<PrivacyPolicy>& d);
};

}  // namespace rb
