// Fuzz target: build.json, listing scenes of a small folder (valid ones and broken ones).
#include "scene_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static rb::fuzz::SceneFolder folder(rb::fuzz::Files{{"a.json", R"({ "entities": [ { "template": "Ads" }, { "name": "A" } ] })"},
                                         {"b.json", R"({ "entities": [ { "name": "B", "children": [ { "name": "C" } ] } ] })"},
                                         {"broken.json", R"({ "entities": [ { "name": 3 } ] })"},
                                         {"list.json", "[]"}});
    folder.read_with("build.json", data, size);
    return 0;
}
