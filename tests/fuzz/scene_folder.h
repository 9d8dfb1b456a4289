#pragma once
// A scenes folder for the scene-reader fuzz targets: a copy of the project's templates in a
// temporary folder, into which each input is written as one file (a scene, a template or
// build.json) before the whole folder is read, as `roadbound check` reads it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"

namespace rb::fuzz {

using Files = std::vector<std::pair<std::string, std::string>>;

class SceneFolder {
public:
    // `fixed` files are written once (paths relative to the folder); the project's templates
    // are copied beside them unless `with_templates` is false.
    explicit SceneFolder(const Files& fixed, bool with_templates = true) {
        namespace fs = std::filesystem;
        // In memory where the system has it: every input is written, and a disk that stalls
        // under load would pass for a hang.
        std::error_code shm;
        const fs::path base = fs::is_directory("/dev/shm", shm) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "rb_fuzz_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        std::error_code ec;
        if (with_templates) fs::copy(fs::path(ROADBOUND_SCENES_DIR) / "templates", dir_ / "templates", fs::copy_options::recursive, ec);
        fs::create_directories(dir_ / "templates", ec);
        for (const auto& [name, text] : fixed) write(name, text.data(), text.size());
        auto read = Settings::read_file(ROADBOUND_CONFIG_DIR "/settings.json");
        if (!std::holds_alternative<Settings>(read)) std::abort();
        settings_ = std::make_unique<Settings>(std::get<Settings>(std::move(read)));
    }
    ~SceneFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    SceneFolder(const SceneFolder&) = delete;
    SceneFolder& operator=(const SceneFolder&) = delete;

    // Writes `data` as `name`, reads the folder and checks what every rejected input must give:
    // at least one error, each naming a file and saying what is wrong. Nothing may throw.
    void read_with(const std::string& name, const std::uint8_t* data, std::size_t size) {
        write(name, reinterpret_cast<const char*>(data), size);
        std::vector<SceneError> errors;
        auto library = SceneLibrary::load(dir_, game_registry(), *settings_, errors);
        if (!library && errors.empty()) fail("no library and no error");
        for (const SceneError& e : errors)
            if (e.file.empty() || e.message.empty()) fail("an error without a file or a message: " + e.text());
    }

private:
    void write(const std::string& name, const char* data, std::size_t size) {
        std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
        out.write(data, static_cast<std::streamsize>(size));
        if (!out) fail("cannot write " + (dir_ / name).string());
    }
    [[noreturn]] static void fail(const std::string& what) {
        std::fprintf(stderr, "fuzz: %s\n", what.c_str());
        std::abort();
    }

    std::filesystem::path dir_;
    std::unique_ptr<Settings> settings_;
};

}  // namespace rb::fuzz
