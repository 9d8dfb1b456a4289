#pragma once
// A creature path: places the level's creature at DINOPOS before the first frame and hands it
// the path's children as its points. Once the path has no child left, its parent object is
// removed 3 s later.

#include <vector>

#include "engine/registry.h"

namespace rb {

class CreatPath : public Component {
public:
    std::vector<Ref<Entity>> Creatpath;  // the children in child order, taken when it wakes
    Ref<Entity> DINOPOS;                 // where and how the creature stands at first

    void wake() override;
    // Before the first frame: the creature is placed.
    void start() override;
    // Every frame: an empty path removes its parent.
    void update() override;

    const std::vector<Ref<Entity>>& ReturnPath() const { return Creatpath; }

    static void describe(Describe<CreatPath>& d);

private:
    bool removing_ = false;  // the parent's removal was asked for; the first request sets the time
};

}  // namespace rb
