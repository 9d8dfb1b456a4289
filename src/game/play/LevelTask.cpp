#include "game/play/LevelTask.h"

namespace rb {

Ref<LevelTask> LevelTask::current;

void LevelTask::on_enable() {
    current = this;
    if (Label* line = label.get()) line->text = text;
}

void LevelTask::on_disable() {
    if (current.get() == this) current = nullptr;
}

void LevelTask::describe(Describe<LevelTask>& d) {
    d.field<&LevelTask::text>("text");
    d.field<&LevelTask::label>("label");
    d.field<&LevelTask::timeout_fails>("timeout_fails");
    d.static_field<&LevelTask::current>("current");
}

}  // namespace rb
