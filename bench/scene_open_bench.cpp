// What opening a scene costs against reading and parsing its file alone.
//
// BM_OpenScene reads the scenes folder (build.json and one scene of 10,000 entities, the most a
// scene may hold) with SceneLibrary::load and opens the scene in a game with Scenes::open_now(0): reading, parsing,
// checking, building the entities, waking their components. BM_ParseScene reads the same file
// from disk and parses it with nlohmann::json. Both include the file read; neither includes
// tearing down what it made (the timers are paused for that, and for constructing the game).
//
// BM_CloseScene times closing an open scene (what quitting and every scene change do first) at
// several sizes up to the largest scene the reader accepts; per_entity should stay flat as the
// scene grows.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/temp_dir.h"
#include "engine/game.h"
#include "engine/registry.h"
#include "engine/scene_file.h"
#include "engine/settings.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// As large as a scene may be.
constexpr int entity_count = static_cast<int>(rb::SceneLibrary::max_scene_entities);

using bench::TempDir;
using bench::write_file;

// A scene shaped like the game's UI-heavy scenes: every entity has a name, a tag, a pose and a
// Label; every other one also has a Rect. Pretty-printed, as scene files are kept.
std::string scene_text(int count) {
    json entities = json::array();
    for (int i = 0; i < count; ++i) {
        const std::string name = "Sign " + std::to_string(i);
        json label = {{"type", "Label"},
                      {"fields", {{"text", name + ": 1500 cash"}, {"color", {1.0, 0.8, 0.25, 1.0}}}}};
        json components = json::array({label});
        if (i % 2 == 0)
            components.push_back({{"type", "Rect"},
                                  {"fields", {{"rect", {40 * (i % 30), 24 * (i % 28), 220, 40}},  // [px]
                                              {"font_size", 18.5}}}});
        entities.push_back({{"name", name},
                            {"tag", i % 5 == 0 ? "Pickup" : "Untagged"},
                            {"position", {0.5 * (i % 100), 0.25, 2.0 * (i / 100)}},
                            {"rotation", {0, (i * 15) % 360, 0}},
                            {"components", components}});
    }
    return json{{"entities", entities}}.dump(2) + "\n";
}

// A scenes folder with one scene of `count` entities.
class SceneFolder {
public:
    explicit SceneFolder(int count) {
        ok_ = dir_.ok() && write_file(dir_.path() / "build.json", "{ \"scenes\": [\"signs.json\"] }\n") &&
              write_file(scene_file(), scene_text(count));
    }
    bool ok() const { return ok_; }
    const fs::path& dir() const { return dir_.path(); }
    fs::path scene_file() const { return dir_.path() / "signs.json"; }

private:
    TempDir dir_{"rb-scene-open-bench"};
    bool ok_ = false;
};

// Written once per size for every benchmark of this binary.
const SceneFolder& folder(int count = entity_count) {
    static std::map<int, std::unique_ptr<SceneFolder>> folders;
    std::unique_ptr<SceneFolder>& f = folders[count];
    if (!f) f = std::make_unique<SceneFolder>(count);
    return *f;
}

const rb::Registry& registry() {
    static const rb::Registry instance = [] {
        rb::Registry r;
        rb::register_engine_types(r);
        return r;
    }();
    return instance;
}

void set_per_entity(benchmark::State& state, int count) {
    state.counters["entities"] = count;
    // Seconds per entity, shown with its unit by the reporter.
    state.counters["per_entity"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Opening and parsing both read the whole scene file.
void set_file_counters(benchmark::State& state) {
    std::error_code ec;
    const auto bytes = static_cast<std::int64_t>(fs::file_size(folder().scene_file(), ec));
    state.SetBytesProcessed(state.iterations() * bytes);
    set_per_entity(state, entity_count);
}

// Checks once, before timing, that the folder loads without errors and opens every entity, so
// the timed loop measures a real opening and not an early failure.
bool opens_fully(benchmark::State& state) {
    std::vector<rb::SceneError> errors;
    std::unique_ptr<rb::SceneLibrary> library = rb::SceneLibrary::load(folder().dir(), registry(), errors);
    if (!library || !errors.empty()) {
        state.SkipWithError(errors.empty() ? "the scene library did not load" : errors.front().text().c_str());
        return false;
    }
    rb::Game game(registry(), *library, rb::Settings{}, rb::GameOptions{});
    if (!game.scenes().open_now(0) || game.scenes().roots().size() != static_cast<std::size_t>(entity_count)) {
        state.SkipWithError("the scene did not open with every entity");
        return false;
    }
    return true;
}

void BM_OpenScene(benchmark::State& state) {
    if (!folder().ok()) {
        state.SkipWithError("cannot write the scenes into a temporary folder");
        return;
    }
    if (!opens_fully(state)) return;
    std::size_t opened_roots = 0;
    for (auto _ : state) {
        std::vector<rb::SceneError> errors;
        std::unique_ptr<rb::SceneLibrary> library = rb::SceneLibrary::load(folder().dir(), registry(), errors);
        state.PauseTiming();
        auto game = std::make_unique<rb::Game>(registry(), *library, rb::Settings{}, rb::GameOptions{});
        state.ResumeTiming();
        game->scenes().open_now(0);
        state.PauseTiming();
        opened_roots += game->scenes().roots().size();
        game.reset();
        library.reset();
        state.ResumeTiming();
    }
    if (opened_roots != static_cast<std::size_t>(state.iterations()) * entity_count)
        state.SkipWithError("an opening in the timed loop missed entities");
    set_file_counters(state);
}

void BM_ParseScene(benchmark::State& state) {
    if (!folder().ok()) {
        state.SkipWithError("cannot write the scenes into a temporary folder");
        return;
    }
    std::size_t parsed_entities = 0;
    for (auto _ : state) {
        std::ifstream in(folder().scene_file(), std::ios::binary);
        std::string text(static_cast<std::size_t>(fs::file_size(folder().scene_file())), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        json document = json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(document);
        state.PauseTiming();
        if (const auto it = document.find("entities"); it != document.end()) parsed_entities += it->size();
        document = json();
        state.ResumeTiming();
    }
    if (parsed_entities != static_cast<std::size_t>(state.iterations()) * entity_count)
        state.SkipWithError("a parse in the timed loop missed entities");
    set_file_counters(state);
}

void BM_CloseScene(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (!folder(count).ok()) {
        state.SkipWithError("cannot write the scenes into a temporary folder");
        return;
    }
    std::vector<rb::SceneError> errors;
    std::unique_ptr<rb::SceneLibrary> library = rb::SceneLibrary::load(folder(count).dir(), registry(), errors);
    if (!library || !errors.empty()) {
        state.SkipWithError(errors.empty() ? "the scene library did not load" : errors.front().text().c_str());
        return;
    }
    rb::Game game(registry(), *library, rb::Settings{}, rb::GameOptions{});
    std::size_t closed_roots = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game.scenes().open_now(0);
        closed_roots += game.scenes().roots().size();
        state.ResumeTiming();
        game.scenes().close();
    }
    if (closed_roots != static_cast<std::size_t>(state.iterations()) * static_cast<std::size_t>(count) ||
        !game.scenes().roots().empty())
        state.SkipWithError("a closing in the timed loop missed entities");
    set_per_entity(state, count);
}

BENCHMARK(BM_OpenScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseScene)->Arg(entity_count / 4)->Arg(entity_count / 2)->Arg(entity_count)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
