// The last jobs of SceneLibrary::load: the sound clips of sounds/ (scene checks look clips up),
// then every template built alone and every scene built once, so that each error of every file
// is found while reading. A scene that built without an error keeps its build for its first
// opening; templates are measured first (TemplateShapes), so a copy that would go too deep or
// make too many entities is refused before it is built.

#include "engine/scene_file.h"
#include "engine/scene_reader/scene_builder.h"

namespace rb {

void SceneLibrary::read_clips(std::vector<SceneError>& errors) {
    std::vector<ClipLibrary::Fault> clip_faults;
    clips_.load(dir_ / "sounds", clip_faults);
    for (ClipLibrary::Fault& f : clip_faults) errors.push_back({std::move(f.file), "", std::move(f.message)});
}

void SceneLibrary::build_first(std::vector<SceneError>& errors) {
    SceneErrorList found(errors);
    TemplateShapes shapes(*this);
    for (const auto& t : templates_) {
        SceneBuilder builder(*this, found, t->scene, &shapes);
        auto copy = builder.template_copy(*t);
        std::vector<std::unique_ptr<Entity>> none;
        builder.resolve(none);
    }
    first_builds_.resize(scenes_.size());
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        if (!scenes_[i]) continue;
        // Built here rather than by build_scene, which keeps its errors to itself.
        SceneBuilder builder(*this, found, static_cast<int>(i), &shapes);
        auto built = builder.scene(scenes_[i]->file, *scenes_[i]->root);
        if (builder.found() == 0) first_builds_[i] = std::move(built);
    }
}

}  // namespace rb
