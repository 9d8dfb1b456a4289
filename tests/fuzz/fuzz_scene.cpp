// Fuzz target: one scene file, read with the project's templates and settings.
#include "scene_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static rb::fuzz::SceneFolder folder(rb::fuzz::Files{{"build.json", R"({ "scenes": ["fuzz.json"] })"}});
    folder.read_with("fuzz.json", data, size);
    return 0;
}
