#pragma once
// The zombie scene's creature templates in three tiers. Each request draws from its tier, never
// the tier's last template unless it is the only one.

#include <vector>

#include "engine/registry.h"

namespace rb {

class ZombiesManager : public Component {
public:
    static Ref<ZombiesManager> instance;  // published when it wakes

    std::vector<TemplateRef> averageZombies;
    std::vector<TemplateRef> midumZombies;
    std::vector<TemplateRef> strongZombie;

    void wake() override { instance = this; }

    // One template of the tier; none (with one warning) when the tier is empty.
    TemplateRef ReturnAvergarZombie() { return pick(averageZombies, "averageZombies"); }
    TemplateRef ReturnMidumZombie() { return pick(midumZombies, "midumZombies"); }
    TemplateRef ReturnStrongZombie() { return pick(strongZombie, "strongZombie"); }

    static void describe(Describe<ZombiesManager>& d);
    static void reset_statics() { instance = nullptr; }

private:
    TemplateRef pick(const std::vector<TemplateRef>& tier, const char* name);
};

}  // namespace rb
