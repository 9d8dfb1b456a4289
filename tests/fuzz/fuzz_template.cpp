// Fuzz target: one shared template file, placed by a scene and checked alone.
#include "scene_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static rb::fuzz::SceneFolder folder(rb::fuzz::Files{{"build.json", R"({ "scenes": ["s.json"] })"},
                                         {"s.json", R"({ "entities": [ { "template": "Fuzz" }, { "template": "Fuzz", "name": "Again" } ] })"}},
                                        false);
    folder.read_with("templates/Fuzz.json", data, size);
    return 0;
}
