#pragma once
// Scenes that a test suite reads once: the game's own or a test folder, through the game's
// registry and with the game's deployment settings (scenes may name them).

#include <gtest/gtest.h>

#include <memory>
#include <variant>
#include <vector>

#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"

namespace rb::test {

// The folder of built navigation meshes that every test of a build tree shares with the scenario
// runs. A test that makes many games on a scene with a NavSurface gives it to each game
// (GameOptions::nav_cache_dir), so the mesh is built once rather than once per game.
inline const char* nav_cache_dir() { return TEST_NAV_CACHE_DIR; }

class SharedScenes {
public:
    // From SetUpTestSuite. Any error fails the test and leaves the scenes unread.
    void read(const char* dir) {
        auto read = Settings::read_file(ROADBOUND_CONFIG_DIR "/settings.json");
        ASSERT_TRUE(std::holds_alternative<Settings>(read)) << std::get<SettingsError>(read).message;
        settings_ = std::make_unique<Settings>(std::get<Settings>(std::move(read)));
        std::vector<SceneError> errors;
        library_ = SceneLibrary::load(dir, game_registry(), *settings_, errors);
        ASSERT_TRUE(errors.empty()) << errors.front().text();
    }
    // From TearDownTestSuite: the library refers to the settings, so it goes first.
    void reset() {
        library_.reset();
        settings_.reset();
    }

    const SceneLibrary& library() const { return *library_; }
    const Settings& settings() const { return *settings_; }

private:
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<SceneLibrary> library_;
};

}  // namespace rb::test
