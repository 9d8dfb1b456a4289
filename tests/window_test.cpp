// The desktop window, driven through `roadbound play` in a child process: what it draws (the 3D
// view's sky and textured ground, the car, text inside the labels' rects, the menu's promotion
// cards) and that presses and holds on the screen reach the game. Needs a display; ctest starts
// this under Xvfb when there is none.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifndef ROADBOUND_BIN
#error "ROADBOUND_BIN must name the game's executable"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct PlayRun {
    int status = -1;
    std::string out;
};

fs::path work_dir() {
    const fs::path dir = fs::path(testing::TempDir()) / ("window_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

// `roadbound play --script` with the script's text; the picture goes to `picture` when given.
PlayRun play(const std::string& name, const std::string& script, const std::string& scenes, const fs::path& picture = {}) {
    const fs::path dir = work_dir();
    const fs::path script_file = dir / (name + ".scn");
    const fs::path out_file = dir / (name + ".out");
    std::ofstream(script_file) << script;
    std::vector<std::string> args = {ROADBOUND_BIN, "play", "--script", script_file.string(), "--scenes", scenes,
                                     "--settings", ROADBOUND_CONFIG_DIR "/settings.json"};
    if (!picture.empty()) {
        args.push_back("--screenshot");
        args.push_back(picture.string());
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    pid_t pid = 0;
    PlayRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::stringstream text;
    text << std::ifstream(out_file).rdbuf();
    run.out = text.str();
    return run;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    struct Pixel {
        int r, g, b;
    };
    Pixel at(int x, int y) const {
        const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Pixels inside [x, y, w, h] that pass `test`.
    template <class Test>
    int count(int x, int y, int w, int h, Test test) const {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += test(at(i, j));
        return n;
    }
};

Picture read_png(const fs::path& file) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) return p;
    p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
    stbi_image_free(data);
    return p;
}

bool whiteish(const Picture::Pixel& p) { return p.r > 200 && p.g > 200 && p.b > 200; }
bool near(const Picture::Pixel& p, int r, int g, int b, int tolerance = 14) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

const std::string window_scenes = TEST_DATA_DIR "/window";

TEST(Window, DrawsTheSkyTheLitGroundMeshesTexturesSpritesAndTheLabelsText) {
    const fs::path picture = work_dir() / "view.png";
    const PlayRun run = play("view", "open 0\nframes 10\n", window_scenes, picture);
    ASSERT_EQ(run.status, 0) << run.out;
    const Picture p = read_png(picture);
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 720);
    // Above the horizon: the sky, the camera's background [0.45, 0.65, 0.95] at the horizon
    // deepening upward, even along each row (no text outside the title).
    EXPECT_TRUE(near(p.at(640, 240), 115, 166, 242)) << p.at(640, 240).r << "," << p.at(640, 240).g << "," << p.at(640, 240).b;
    EXPECT_LT(p.at(640, 130).r + 8, p.at(640, 240).r) << "deeper above";
    EXPECT_GT(p.at(640, 130).b, p.at(640, 130).r + 100) << "still blue";
    int uneven = 0;
    for (int y = 130; y < 220; ++y)
        uneven += p.count(220, y, 840, 1, [&](auto px) { return !near(px, p.at(640, y).r, p.at(640, y).g, p.at(640, y).b, 6); });
    EXPECT_EQ(uneven, 0);
    // Below it: the green plane, lit by the sun (brighter than its ambient share alone).
    const auto ground = p.at(300, 450);
    EXPECT_GT(ground.g, ground.r + 40);
    EXPECT_GT(ground.g, ground.b + 40);
    EXPECT_GT(ground.g, static_cast<int>(0.6 * 0.35 * 255) + 20);
    // The red car ahead of the camera.
    EXPECT_GT(p.count(560, 280, 160, 100, [](auto px) { return px.r > 150 && px.g < 90 && px.b < 90; }), 500);
    // A box with a yellow PNG texture on the left, a blue mesh from an OBJ file on the right.
    EXPECT_GT(p.count(370, 260, 90, 90, [](auto px) { return px.r > 200 && px.g > 180 && px.b < 60; }), 6000);
    EXPECT_GT(p.count(820, 300, 80, 60, [](auto px) { return px.b > 150 && px.r < 90 && px.g < 110; }), 3000);
    // A sprite from a PNG file (magenta | cyan) and an image filled to half its width.
    EXPECT_TRUE(near(p.at(70, 180), 255, 0, 255, 30));
    EXPECT_TRUE(near(p.at(170, 180), 0, 255, 255, 30));
    EXPECT_TRUE(near(p.at(1100, 180), 255, 128, 0, 20));
    EXPECT_TRUE(near(p.at(1220, 180), 115, 166, 242)) << "past the fill: the sky";
    // The title's white text inside its rect [340, 30, 600, 80], not filling it.
    const int text = p.count(340, 30, 600, 80, whiteish);
    EXPECT_GT(text, 1000);
    EXPECT_LT(text, 600 * 80 / 2);
    // The small map [40, 240, 150, 150] around the car, 20 m to its edge (67 px): the car's white
    // arrow in the middle, the sign 6 m ahead and 6 m left as a yellow mark up left, the creature
    // 10 m behind and 10 m right as a red dot down right, the one 60 m behind not at all.
    const auto yellow = [](auto px) { return px.r > 200 && px.g > 170 && px.b < 80; };
    const auto red = [](auto px) { return px.r > 200 && px.g < 90 && px.b < 90; };
    EXPECT_GT(p.count(111, 309, 9, 8, whiteish), 20) << "the car";
    EXPECT_GT(p.count(91, 291, 9, 9, yellow), 25) << "the target";
    EXPECT_GT(p.count(145, 345, 8, 8, red), 15) << "the creature";
    EXPECT_EQ(p.count(40, 240, 150, 150, red), p.count(145, 345, 8, 8, red)) << "nothing else red on the map";
}

TEST(Window, PressesAndHoldsOnTheScreenReachTheGame) {
    // The car moves only while the throttle is held; a refused button and one under a picture
    // do nothing when pressed.
    const PlayRun run = play("press", R"(open 0
frames 30
expect position Car 0 0.9 0 0.1
hold Throttle down
wait 2
hold Throttle up
expect position Car 0 0.9 6 3
click Press
click Refused
click Covered
expect active Shown true
expect active RefusedShown false
expect active CoveredShown false
)", window_scenes);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("5 passed, 0 failed"), std::string::npos) << run.out;
}

TEST(Window, TheMenusFullScreenAdIsACardThatClosesOnItsButton) {
    // The menu asks for a full-screen ad at its start; the first comes from the video network.
    const fs::path picture = work_dir() / "card.png";
    const PlayRun run = play("card", "pref set key:Privacy 1\nopen 0\nwait 5.5\nexpect event \"ad: video shown default\"\n",
                         ROADBOUND_SCENES_DIR, picture);
    ASSERT_EQ(run.status, 0) << run.out;
    const Picture p = read_png(picture);
    ASSERT_EQ(p.width, 1280);
    EXPECT_GT(p.count(350, 530, 260, 60, [](auto px) { return px.g > px.r + 60 && px.g > px.b + 60; }), 8000) << "Watch to the end";
    EXPECT_GT(p.count(670, 530, 260, 60, [](auto px) { return px.r > px.g + 40 && px.r > px.b + 40; }), 8000) << "Skip";
    EXPECT_GT(p.count(340, 200, 600, 80, whiteish), 800) << "the card's title";
}

TEST(Window, TheMenuIsDrawnAndItsButtonsOpenTheLevelSelection) {
    const fs::path picture = work_dir() / "menu.png";
    const PlayRun run = play("menu", R"(pref set key:Privacy 1
open 0
wait 5.5
expect scene 1
ads close
frames 3
)", ROADBOUND_SCENES_DIR, picture);
    ASSERT_EQ(run.status, 0) << run.out;
    const Picture p = read_png(picture);
    ASSERT_EQ(p.width, 1280);
    // The title's gold text inside its rect [290, 40, 700, 110], the first button's white text
    // inside its own, over the 3D backdrop's sky.
    EXPECT_GT(p.count(290, 40, 700, 110, [](auto px) { return near(px, 255, 214, 76, 30); }), 800);
    EXPECT_GT(p.count(560, 0, 160, 40, [](auto px) { return px.b > px.r + 40 && px.b > 180; }), 160 * 40 * 9 / 10) << "the sky";
    EXPECT_GT(p.count(490, 200, 300, 70, whiteish), 150);
    const PlayRun press = play("menu_press", R"(pref set key:Privacy 1
open 0
wait 5.5
click Main/Missions
expect active LevelSelect false
ads close
click Main/Missions
expect active LevelSelect true
)", ROADBOUND_SCENES_DIR);
    EXPECT_EQ(press.status, 0) << press.out;
}

TEST(Window, TheMenuKeysFocusIsDrawnAsARingAroundItsButton) {
    const fs::path picture = work_dir() / "menu_focus.png";
    const PlayRun run = play("menu_focus", R"(pref set key:Privacy 1
open 0
wait 5.5
expect scene 1
ads close
key down down
frames 1
key down up
key down down
frames 1
key down up
frames 2
expect focus Main/Loop
)", ROADBOUND_SCENES_DIR, picture);
    ASSERT_EQ(run.status, 0) << run.out;
    const Picture p = read_png(picture);
    ASSERT_EQ(p.width, 1280);
    // The light blue ring runs just outside the focused button [490, 290, 300, 70], and around
    // no other.
    const auto ring = [](auto px) { return near(px, 102, 230, 255, 40); };
    EXPECT_GE(p.count(500, 284, 280, 6, ring), 280 * 2) << "above Timed loop";
    EXPECT_GE(p.count(500, 360, 280, 6, ring), 280 * 2) << "below it";
    EXPECT_LT(p.count(500, 194, 280, 6, ring), 20) << "none around Missions";
}

TEST(Window, TheSettingsScreenResizesTheWindowAndAsksForFullScreenAsPressed) {
    // Xvfb's screen is 1280 x 720. A stored window size is the window's from the start; the
    // screen's size button makes the next one at once. The X server answers a resize in its own
    // time: the runs go on for a few hundred frames before their picture.
    const fs::path small = work_dir() / "settings_small.png";
    const PlayRun stored = play("settings_small", R"(pref set key:Privacy 1
pref set key:Settings_WindowSize 0
open 0
wait 5.5
ads close
click Main/Settings
frames 2
expect text Settings/Size "1024 x 576"
)", ROADBOUND_SCENES_DIR, small);
    ASSERT_EQ(stored.status, 0) << stored.out;
    Picture p = read_png(small);
    EXPECT_EQ(p.width, 1024);
    EXPECT_EQ(p.height, 576);
    // The screen scales with the window: the title's white text in its rect at 0.8 of the
    // reference size.
    EXPECT_GT(p.count(112, 40, 800, 51, whiteish), 300) << "the title";

    const fs::path windowed = work_dir() / "settings_windowed.png";
    const PlayRun run = play("settings_windowed", R"(pref set key:Privacy 1
pref set key:Settings_WindowSize 0
open 0
wait 5.5
ads close
click Main/Settings
frames 1
click Settings/MasterDown
click Settings/Vsync
click Settings/Size
frames 600
expect text Settings/Size "1280 x 720"
expect event "log: sound: master volume 90 %, effects 100 %"
expect event "log: window: windowed, 1280 x 720, vsync off"
)", ROADBOUND_SCENES_DIR, windowed);
    ASSERT_EQ(run.status, 0) << run.out;
    p = read_png(windowed);
    EXPECT_EQ(p.width, 1280);
    EXPECT_EQ(p.height, 720);

    // Full screen is asked of the window at once; whether the X server fills its screen with it
    // is up to a window manager, which the test display lacks, so the picture is not judged.
    const PlayRun again = play("settings_full", R"(pref set key:Privacy 1
pref set key:Settings_WindowSize 0
open 0
wait 5.5
ads close
click Main/Settings
frames 1
click Settings/Display
frames 2
expect text Settings/Display "Full screen"
expect event "log: window: full screen, 1024 x 576, vsync on"
)", ROADBOUND_SCENES_DIR);
    EXPECT_EQ(again.status, 0) << again.out;
}

TEST(Window, TheDrivingViewShowsSkyGroundAndTheHudAndTheHeldThrottleDrives) {
    const fs::path picture = work_dir() / "drive.png";
    const PlayRun run = play("drive", R"(pref set Key_Loading 2
pref set Key_LevelType 1
open 0
wait 5.5
expect scene 2
expect position #Player 0 0 -20 0.5
hold HUD/Main/DrivingControls/Throttle down
wait 2
expect position #Player 0 0 -4 1.5
)", ROADBOUND_SCENES_DIR, picture);
    ASSERT_EQ(run.status, 0) << run.out;
    const Picture p = read_png(picture);
    ASSERT_EQ(p.width, 1280);
    const auto sky = [](auto px) { return px.b > px.r + 40 && px.b > 170; };
    const auto grass = [](auto px) { return px.g > px.r + 20 && px.g > px.b + 20; };
    EXPECT_GT(p.count(0, 0, 1280, 15, sky), 1280 * 15 * 4 / 10) << "sky above";
    const auto road = [](auto px) {
        return std::abs(px.r - px.g) < 12 && std::abs(px.g - px.b) < 12 && px.r > 40 && px.r < 110;
    };
    // The level's vehicle starts on the road to its first checkpoint, with grass on either side.
    EXPECT_GT(p.count(0, 440, 1280, 50, road), 1280 * 50 / 2) << "the road below";
    EXPECT_GT(p.count(1120, 230, 150, 120, grass), 150 * 120 * 9 / 10) << "grass beside it";
    EXPECT_GT(p.count(500, 200, 280, 200, [](auto px) { return px.r > 150 && px.g < 70; }), 5000) << "the red vehicle ahead";
    EXPECT_GT(p.count(560, 20, 160, 60, whiteish), 200) << "the countdown's text";
    EXPECT_GT(p.count(1110, 500, 140, 190, [](auto px) { return near(px, 242, 191, 51, 30); }), 5000) << "the throttle drawn held";
}

TEST(Window, EachEnvironmentsGroundShowsItsTextureAroundTheCar) {
    // Untextured, the ground is lit per vertex and nearly flat in colour; its texture gives the
    // ground beside the road the car starts on fine grain in the environment's colour.
    struct Case {
        int environment;
        const char* ground;
        bool (*colour)(Picture::Pixel);
    };
    const Case cases[] = {
        {0, "grass", [](Picture::Pixel px) { return px.g > px.r + 20 && px.g > px.b + 20; }},
        {1, "sand", [](Picture::Pixel px) { return px.r > px.g + 10 && px.g > px.b + 25; }},
        {2, "snow", [](Picture::Pixel px) { return px.r > 140 && px.b >= px.r && px.b < px.r + 60; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        const fs::path picture = work_dir() / (std::string(c.ground) + ".png");
        const PlayRun run = play(c.ground, "pref set Key_LevelType 1\npref set Key_Envoirment " + std::to_string(c.environment) + "\nopen 2\nframes 30\n",
                                 ROADBOUND_SCENES_DIR, picture);
        ASSERT_EQ(run.status, 0) << run.out;
        const Picture p = read_png(picture);
        ASSERT_EQ(p.width, 1280);
        // Right of the road, below the horizon and the HUD's labels.
        constexpr int x = 1120, y = 230, w = 150, h = 120;
        EXPECT_GT(p.count(x, y, w, h, c.colour), w * h * 9 / 10);
        // Pixels 8 apart (a few texels near the car) that differ visibly: none on flat-lit ground.
        int changes = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; i += 2) {
                const Picture::Pixel a = p.at(i, j), b = p.at(i + 8, j);
                changes += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 12;
            }
        EXPECT_GT(changes, w / 2 * h / 50) << "the texture's grain";
    }
}

TEST(Window, TheMenusPromotionCardsShowTheirPictures) {
    // The four cards side by side (the menu shows one at a time): each its picture in its tint,
    // whose icon's dark outline a plain card of the tint would not have.
    const fs::path picture = work_dir() / "promo.png";
    const PlayRun run = play("promo", R"(pref set key:Privacy 1
open 0
wait 5.5
ads close
frames 3
activate Promo/Pebble
set Promo/Pebble Rect.rect [-1000,-380,200,120]
activate Promo/Lumen
set Promo/Lumen Rect.rect [-780,-380,200,120]
activate Promo/Cinder
set Promo/Cinder Rect.rect [-560,-380,200,120]
activate Promo/Quartz
set Promo/Quartz Rect.rect [-340,-380,200,120]
frames 2
)", ROADBOUND_SCENES_DIR, picture);
    ASSERT_EQ(run.status, 0) << run.out;
    const Picture p = read_png(picture);
    ASSERT_EQ(p.width, 1280);
    struct Card {
        const char* name;
        int x;
        float tint[3];
    };
    const Card cards[] = {{"pebble", 60, {0.55f, 0.6f, 0.7f}}, {"lumen", 280, {0.95f, 0.8f, 0.3f}}, {"cinder", 500, {0.8f, 0.35f, 0.25f}},
                          {"quartz", 720, {0.6f, 0.45f, 0.8f}}};
    for (const Card& c : cards) {
        SCOPED_TRACE(c.name);
        // The face beside the icon: the tint over a little below white.
        const auto face = [&](Picture::Pixel px) {
            return near(px, static_cast<int>(c.tint[0] * 200), static_cast<int>(c.tint[1] * 200), static_cast<int>(c.tint[2] * 200), 20);
        };
        EXPECT_GT(p.count(c.x + 8, 160 + 40, 30, 40, face), 30 * 40 * 9 / 10);
        EXPECT_GT(p.count(c.x + 50, 160 + 30, 100, 54, [](auto px) { return px.r + px.g + px.b < 200; }), 80) << "the icon's outline";
    }
}

TEST(Window, TheZombieYardDrawsItsCreaturesBelowTheHorizon) {
    // Ten seconds in, the horde has walked toward the player; the view follows the player from
    // behind. Nothing else in the yard below the horizon has the creatures' green skin.
    const fs::path picture = work_dir() / "yard.png";
    const PlayRun run = play("yard", "open 0\nframes 2\nopen 5\nwait 10\nexpect scene 5\n", ROADBOUND_SCENES_DIR, picture);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("scene 5 has no camera"), std::string::npos) << run.out;
    const Picture p = read_png(picture);
    ASSERT_EQ(p.width, 1280);
    const auto sky = [](auto px) { return px.b > px.r + 40 && px.b > 170; };
    const auto skin = [](auto px) { return px.g > px.r + 12 && px.g > px.b + 30 && px.g > 60; };
    EXPECT_GT(p.count(0, 0, 1280, 40, sky), 1280 * 40 * 8 / 10) << "sky above";
    EXPECT_GT(p.count(0, 180, 1280, 480, skin), 150) << "the creatures";
}

TEST(Window, TheZombieYardPausesOverADimmedSceneAndLeavesForTheMenu) {
    // The pause button asks for an ad; once its card is closed the pause panel stands over the
    // dimmed yard, and its menu button leads back to the main menu.
    const fs::path picture = work_dir() / "yard_paused.png";
    const PlayRun run = play("yard_paused", R"(open 0
frames 2
open 5
wait 1
expect scene 5
click Panels/PauseButton
ads close
frames 2
expect active Panels/PausePanel true
expect timescale 0.001
)", ROADBOUND_SCENES_DIR, picture);
    ASSERT_EQ(run.status, 0) << run.out;
    const Picture p = read_png(picture);
    ASSERT_EQ(p.width, 1280);
    // The sky above the panel is dimmed to less than half its blue; the panel's card is the
    // menus' dark blue-grey, with the white words of its buttons.
    EXPECT_GT(p.count(0, 0, 400, 40, [](auto px) { return px.b < 110 && px.b > px.r; }), 400 * 40 * 9 / 10) << "the dimmed sky";
    EXPECT_GT(p.count(450, 545, 380, 25, [](auto px) { return near(px, 23, 28, 41, 10); }), 380 * 25 * 9 / 10) << "the card";
    EXPECT_GT(p.count(540, 240, 200, 64, whiteish), 100) << "Resume";
    EXPECT_GT(p.count(540, 390, 200, 64, whiteish), 100) << "Settings";
    EXPECT_GT(p.count(540, 465, 200, 64, whiteish), 100) << "Menu";
    const PlayRun leave = play("yard_leave", R"(open 0
frames 2
open 5
wait 1
click Panels/PauseButton
ads close
click Panels/PausePanel/Menu
expect timescale 1
frames 2
expect scene 0
)", ROADBOUND_SCENES_DIR);
    EXPECT_EQ(leave.status, 0) << leave.out;
}

TEST(Window, ALevelOpensOnlyOnceTheAdBeforeItIsClosed) {
    // Under a full-screen ad card no game frame runs: the level the selection opens, with an ad,
    // waits until the card is closed.
    const PlayRun run = play("ad_waits", R"(pref set key:Privacy 1
pref set Key_Level_TypeOverAll 10
open 1
frames 2
ads close
click Main/Missions
frames 2
ads close
frames 1
click LevelSelect/Types/Type4
frames 1
click LevelSelect/Animals/Shooting
expect event "ad: interstitial 2 shown"
wait 2
expect scene 1
ads close
frames 2
expect scene 9
)", ROADBOUND_SCENES_DIR);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("3 passed, 0 failed"), std::string::npos) << run.out;
}

TEST(Window, ASceneWithoutACameraDrawsItsUiOverAClearColourWithOneWarning) {
    const fs::path picture = work_dir() / "loading.png";
    const PlayRun run = play("loading", "open 0\nframes 30\nexpect scene 0\n", ROADBOUND_SCENES_DIR, picture);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string warning = "warning: scene 0 has no camera: its UI is drawn over a clear colour";
    const std::size_t first = run.out.find(warning);
    EXPECT_NE(first, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(warning, first + 1), std::string::npos) << "warned more than once";
    const Picture p = read_png(picture);
    ASSERT_EQ(p.width, 1280);
    EXPECT_GT(p.count(0, 0, 1280, 720, whiteish), 300) << "the loading text is drawn";
}

TEST(Window, ZoomingOverAYardOfFarCreaturesKeepsTheWindowRunning) {
    // The sniper view narrows onto the yard's creatures far across it; their floating health
    // bars, drawn to scale, came within a hair of two pixels, which used to kill the window
    // with SIGFPE inside the UI library. The picture is taken with the zoom still held.
    const fs::path picture = work_dir() / "zoom.png";
    const PlayRun run = play("zoom", "open 9\nframes 30\nkey zoom down\nwait 1.5\nexpect field Player FPPlayer.zooming true\n",
                             ROADBOUND_SCENES_DIR, picture);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("1 passed, 0 failed"), std::string::npos) << run.out;
    const Picture p = read_png(picture);
    ASSERT_EQ(p.width, 1280);
    // The creatures' green skin in the narrowed view, far up the yard.
    const auto skin = [](auto px) { return px.g > px.r + 12 && px.g > px.b + 30 && px.g > 60; };
    EXPECT_GT(p.count(0, 0, 1280, 200, skin), 40) << "the creatures";
}

TEST(Window, TheSaveMeOffersVideoButtonShowsItsText) {
    // The button's text sits on a child without a Rect of its own: the button shows it.
    const fs::path picture = work_dir() / "saveme.png";
    const PlayRun run = play("saveme", R"(pref set key:Privacy 1
pref set Key_LevelType 4
open 2
frames 5
ads close
call HUD UIManager.OnSaveMe
frames 3
ads close
frames 2
expect active SaveMe/Panel true
)", ROADBOUND_SCENES_DIR, picture);
    ASSERT_EQ(run.status, 0) << run.out;
    const Picture p = read_png(picture);
    ASSERT_EQ(p.width, 1280);
    // The button [490, 400, 300, 64] on the offer's dark card.
    EXPECT_GT(p.count(490, 400, 300, 64, whiteish), 300) << "the button's text";
    EXPECT_LT(p.count(490, 400, 300, 64, whiteish), 300 * 64 / 4);
}

TEST(Window, TheGamesInfoLinesGoToTheLogFileNotTheTerminal) {
    // Opening the menu twice makes its music keeper report each copy ("ELSE", then "IF").
    const fs::path state = work_dir() / "state";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const PlayRun run = play("quiet", "pref set key:Privacy 1\nopen 1\nframes 2\nads close\nopen 1\nframes 3\nexpect event \"log: IF\"\n",
                             ROADBOUND_SCENES_DIR);
    unsetenv("XDG_STATE_HOME");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("1 passed, 0 failed"), std::string::npos) << run.out;
    for (const char* word : {"ELSE", "IF\n", "position type"}) EXPECT_EQ(run.out.find(word), std::string::npos) << word << " in\n" << run.out;
    // The session's log, the one file in the log folder, has both lines.
    std::stringstream log;
    std::error_code ec;
    for (const fs::directory_entry& file : fs::directory_iterator(state / "roadbound" / "logs", ec)) log << std::ifstream(file.path()).rdbuf();
    const std::string text = log.str();
    const std::size_t first = text.find(" ELSE\n");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(" IF\n", first), std::string::npos) << text;
}

}  // namespace

// A sprite named while the game runs (a script's set, as a crosshair's value changes it) that
// leads out of the scenes folder is not opened: the window says so instead of drawing it.
TEST(Window, ASpriteOutsideTheScenesFolderIsNotOpened) {
    const fs::path outside = work_dir() / "outside.png";
    // A 2 x 2 grey picture: the window would draw it if it opened it.
    std::ofstream(outside, std::ios::binary) << std::string(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x00\x00\x00\x00"
        "\x57\xdd\x52\xf8\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c\x63\x10\x50\x60\x30\x70\x00\x00\x01\x76\x00\xa1\xec\x30\x8a"
        "\xf4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        71);
    // From scenes/sprites/ up to the root, then down to the picture.
    std::string up;
    for (int i = 0; i < 40; ++i) up += "../";
    const std::string name = up + outside.relative_path().replace_extension().string();
    const PlayRun run = play("outside", "pref set key:Privacy 1\nopen 0\nwait 5.5\nads close\nframes 3\nactivate Promo/Pebble\n"
                                        "set Promo/Pebble Image.sprite \"" + name + "\"\nframes 3\n",
                             ROADBOUND_SCENES_DIR);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("texture \"sprites/" + name + ".png\" cannot be read (leaves the scenes folder"), std::string::npos)
        << run.out;
}

// A picture is measured from its header before it is decoded: a grey sprite of 20,000 x 20,000
// pixels (a 33-byte header here; a real one compresses to a few hundred kB) is refused with its
// size, not decoded into gigabytes of RGBA.
TEST(Window, APictureBeyondTheTextureLimitIsNotDecoded) {
    const PlayRun run = play("huge", "open 0\nframes 2\nset Sprite Image.sprite huge\nframes 3\n", window_scenes);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("texture \"sprites/huge.png\" cannot be read (is 20000 x 20000 pixels; a texture is at most 4096 x 4096)"),
              std::string::npos)
        << run.out;
}
