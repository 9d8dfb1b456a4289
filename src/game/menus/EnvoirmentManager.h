#pragma once
// Creates the stored environment, at its template's own pose.

#include <cstdint>
#include <vector>

#include "engine/registry.h"

namespace rb {

class EnvoirmentManager : public Component {
public:
    std::vector<TemplateRef> Envoirments;  // one template per environment
    std::int32_t loader = 0;               // index of the environment created

    void wake() override;

    static void describe(Describe<EnvoirmentManager>& d);
};

}  // namespace rb
