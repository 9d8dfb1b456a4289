#pragma once
// Which animal (or creature) template a level uses, from the stored level type: types 0...9 name
// the template, 10 draws one of the first nine, 13 one of the bought level types, anything else
// takes template 0. Every request draws afresh.

#include <cstdint>
#include <vector>

#include "engine/registry.h"

namespace rb {

class AnimalManager : public Component {
public:
    static Ref<AnimalManager> instance;  // published when it wakes

    std::vector<TemplateRef> Animals;  // by animal number

    // Publishes the manager; the current template is the stored type's when that is 9 or less.
    void wake() override;

    // The template for one placement, chosen again from the stored level type; none (with one
    // warning) when `Animals` has no entry at the chosen index.
    TemplateRef ReturnCurrentAnimal();

    std::int32_t Whattoload() const { return whattoload; }
    void Whattoload(std::int32_t value) { whattoload = value; }

    static void describe(Describe<AnimalManager>& d);
    static void reset_statics() { instance = nullptr; }

private:
    std::int32_t whattoload = 0;  // the level type of the latest request
    std::int32_t current = 0;     // the index of the current template
};

}  // namespace rb
