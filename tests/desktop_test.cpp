// The desktop front end's parts that need no display: primitive meshes, OBJ files and terrain
// grids, the sound mixer's arithmetic, the ad cards' queue and results, and SDL's mouse and
// finger events through the input mapper and the widgets (Dear ImGui draws into memory only).

#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <glm/geometric.hpp>

#include <imgui.h>

#include "app/desktop/ad_cards.h"
#include "app/desktop/audio_mix.h"
#include "app/desktop/gl_renderer.h"
#include "app/desktop/input_mapper.h"
#include "app/desktop/pad_mappings.h"
#include "app/desktop/ui_layer.h"
#include "app/desktop/ui_scale.h"
#include "app/desktop/ui_shapes.h"
#include "app/input_steps.h"
#include "app/run_listener.h"
#include "engine/asset_files.h"
#include "engine/game.h"
#include "engine/input.h"
#include "engine/render/mesh_data.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/ui/hold_button.h"
#include "engine/ui/steering_wheel.h"
#include "engine/ui/mini_map.h"
#include "game/register_game_types.h"
#include "game/state/PlayerSettings.h"
#include "support/scene_lookup.h"
#include "support/temp_dir.h"

namespace rb {
namespace {

// The UI keeps its proportions at any window shape: one scale, widgets kept to their edges.
TEST(UiScaleLayout, WidgetsKeepTheirShapeAndTheirNearestEdgesAtEveryAspectRatio) {
    struct Case {
        const char* what;
        int width, height;
        glm::vec4 reference, expected;
    };
    const Case cases[] = {
        {"the reference screen changes nothing", 1280, 720, {40, 560, 140, 120}, {40, 560, 140, 120}},
        {"twice the size doubles everything", 2560, 1440, {1100, 560, 140, 120}, {2200, 1120, 280, 240}},
        // A phone held sideways (20:9): the height sets the scale, the extra width goes between.
        {"a phone: bottom left stays at the left", 1600, 720, {40, 560, 140, 120}, {40, 560, 140, 120}},
        {"a phone: bottom right moves to the right edge", 1600, 720, {1100, 560, 140, 120}, {1420, 560, 140, 120}},
        {"a phone: the middle stays in the middle", 1600, 720, {540, 300, 200, 80}, {700, 300, 200, 80}},
        {"a phone at twice the pixels", 3200, 1440, {1100, 560, 140, 120}, {2840, 1120, 280, 240}},
        {"a backdrop spans the whole width", 1600, 720, {0, 0, 1280, 720}, {0, 0, 1600, 720}},
        // A taller window (4:3): the width sets the scale, the extra height goes between.
        {"a tall window: bottom right keeps to the bottom", 1280, 960, {1100, 560, 140, 120}, {1100, 800, 140, 120}},
        {"a tall window: top left keeps to the top", 1280, 960, {20, 20, 200, 60}, {20, 20, 200, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UiScale s = UiScale::for_window(c.width, c.height);
        const glm::vec4 placed = s.place(c.reference);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(placed[i], c.expected[i], 1e-3f) << c.what << ", component " << i;
        // Never stretched apart: a square stays a square.
        const glm::vec4 square = s.scaled({0, 0, 100, 100});
        EXPECT_FLOAT_EQ(square.z, square.w) << c.what;
        // The same widget inside a full-width row of controls lands where it would on its own.
        const glm::vec4 row = s.place({0, 500, 1280, 220});
        const glm::vec4 inside = s.place(c.reference - glm::vec4(0, 500, 0, 0), {1280, 220}, {row.z, row.w}) + glm::vec4(row.x, row.y, 0, 0);
        if (c.reference.y >= 500 && c.reference.z < 1279) {
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(inside[i], c.expected[i], 1e-3f) << "in a row, component " << i;
        }
    }
    // A widget in a parent of its own size is only scaled.
    const UiScale phone = UiScale::for_window(1600, 720);
    EXPECT_EQ(phone.place({200, 10, 50, 20}, {300, 100}, {300, 100}), glm::vec4(200, 10, 50, 20));
    // A button on a panel in the middle moves with the panel, though it is near the left edge;
    // on a panel as wide as the screen it keeps to its own edge.
    const glm::vec4 panel{24, 100, 860, 480}, button{40, 180, 185, 70};
    EXPECT_EQ(phone.place_with(button, panel, phone.place(panel)), glm::vec4(200, 180, 185, 70));
    EXPECT_EQ(phone.place(button), glm::vec4(40, 180, 185, 70));
    const glm::vec4 wide{0, 100, 1280, 480};
    EXPECT_EQ(phone.place_with(button, wide, phone.place(wide)), glm::vec4(40, 180, 185, 70));
}

// Every triangle of a closed primitive turns counter-clockwise seen from outside: its face
// normal points away from the centre and agrees with its vertices' normals.
TEST(Primitives, TrianglesFaceOutwardAndTheSizesAreTheDocumentedOnes) {
    struct Case {
        const char* name;
        glm::vec3 extent;  // size of the bounding box
        // False for the flat shapes: they enclose no volume, so the centre test below has no
        // outside to compare with, and they get only the check against their vertex normals.
        bool closed;
    };
    const Case cases[] = {
        {"box", {1, 1, 1}, true},       {"sphere", {1, 1, 1}, true}, {"capsule", {1, 2, 1}, true},
        {"cylinder", {1, 2, 1}, true},  {"plane", {10, 0, 10}, false}, {"quad", {1, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mesh = primitive_mesh(c.name);
        ASSERT_TRUE(mesh);
        ASSERT_EQ(mesh->indices.size() % 3, 0u);
        // The bounds start inverted, so the first vertex replaces both of them. Starting from zero
        // would hide a mesh that misses the origin.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const Vertex& v : mesh->vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        }
        EXPECT_NEAR(hi.x - lo.x, c.extent.x, 1e-4f);
        EXPECT_NEAR(hi.y - lo.y, c.extent.y, 1e-4f);
        EXPECT_NEAR(hi.z - lo.z, c.extent.z, 1e-4f);
        int wrong = 0;
        for (std::size_t i = 0; i < mesh->indices.size(); i += 3) {
            const Vertex& a = mesh->vertices[mesh->indices[i]];
            const Vertex& b = mesh->vertices[mesh->indices[i + 1]];
            const Vertex& d = mesh->vertices[mesh->indices[i + 2]];
            const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
            // The cross product's length is twice the triangle's area. Where corners coincide it
            // is almost zero and has no usable direction, so the `<= 0` tests below would count a
            // harmless triangle as wrong.
            if (glm::length(face) < 1e-9f) continue;  // the poles' slivers
            const glm::vec3 centre = (a.position + b.position + d.position) / 3.0f;
            if (glm::dot(face, a.normal + b.normal + d.normal) <= 0) ++wrong;
            // The triangle's centre doubles as the outward direction, which works only for a shape
            // built around the origin. One bad triangle can fail both tests and count twice; only
            // a total of zero matters.
            if (c.closed && glm::dot(face, centre) <= 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_FALSE(primitive_mesh("teapot"));
}

TEST(Primitives, PlaneFacesUpAndQuadFacesBack) {
    EXPECT_EQ(primitive_mesh("plane")->vertices[0].normal, glm::vec3(0, 1, 0));
    EXPECT_EQ(primitive_mesh("quad")->vertices[0].normal, glm::vec3(0, 0, -1));
}

TEST(ObjFiles, FacesAreTriangulatedAndGetNormalsWhenTheFileHasNone) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "desktop_obj";
    fs::create_directories(dir);
    std::ofstream(dir / "square.obj") << "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nf 1 4 3 2\n";
    std::ofstream(dir / "broken.obj") << "v 0 0 0\nf 1 2 3\n";
    std::ofstream(dir / "empty.obj") << "# nothing\n";
    std::ofstream(dir.parent_path() / "outside_desktop_obj.obj") << "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 3 2\n";
    const AssetFiles assets(dir);
    std::string error;
    const auto square = load_obj(assets, "square.obj", error);
    ASSERT_TRUE(square) << error;
    EXPECT_EQ(square->indices.size(), 6u);
    for (const Vertex& v : square->vertices) {
        EXPECT_NEAR(std::fabs(v.normal.y), 1.0f, 1e-5f);
        EXPECT_EQ(v.color, glm::vec3(1)) << "no material: white";
    }
    for (const char* bad : {"broken.obj", "empty.obj", "missing.obj", "../outside_desktop_obj.obj"}) {
        SCOPED_TRACE(bad);
        error.clear();
        EXPECT_FALSE(load_obj(assets, bad, error));
        EXPECT_FALSE(error.empty());
    }
}

// Two triangles in two materials of a palette beside the OBJ, one before any `usemtl`.
TEST(ObjFiles, EachFaceTakesItsMaterialsDiffuseColour) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "desktop_mtl";
    fs::create_directories(dir / "models");
    std::ofstream(dir / "models" / "palette.mtl") << "newmtl red\nKd 1 0 0\nnewmtl teal\nKd 0 0.5 0.5\nnewmtl hot\nKd 3 -1 0.5\n";
    std::ofstream(dir / "models" / "two.obj") << "mtllib palette.mtl\nv 0 0 0\nv 1 0 0\nv 0 0 1\nv 1 0 1\n"
                                                 "f 1 3 2\nusemtl teal\nf 2 3 4\nusemtl hot\nf 1 3 4\nusemtl red\nf 1 4 2\n";
    std::string error;
    const auto two = load_obj(AssetFiles(dir), "models/two.obj", error);
    ASSERT_TRUE(two) << error;
    ASSERT_EQ(two->vertices.size(), 12u);
    const glm::vec3 expected[] = {{1, 1, 1}, {0, 0.5f, 0.5f}, {1, 0, 0.5f}, {1, 0, 0}};
    for (std::size_t i = 0; i < two->vertices.size(); ++i) EXPECT_EQ(two->vertices[i].color, expected[i / 3]) << "vertex " << i;
}

// A material file is one of the scene's files: refused outside the folder, and a name it does
// not define is an error rather than a silently white face.
TEST(ObjFiles, MaterialFilesThatCannotBeUsedRefuseTheMesh) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing::TempDir()) / "desktop_mtl_bad";
    const fs::path dir = root / "scenes";
    fs::create_directories(dir / "models");
    std::ofstream(root / "outside.mtl") << "newmtl red\nKd 1 0 0\n";
    std::ofstream(dir / "models" / "palette.mtl") << "newmtl red\nKd 1 0 0\nnewmtl odd\nKd 1e999 0 0\n";
    std::ofstream(dir / "big.mtl") << std::string(AssetFiles::max_material_bytes + 1, '#');
    struct Case {
        const char* name;
        std::string head;  // the lines before one red triangle
        const char* says;
    } cases[] = {
        {"leaves_the_folder", "mtllib ../../outside.mtl\nusemtl red\n", "leaves the scenes folder"},
        {"absolute", "mtllib " + (root / "outside.mtl").string() + "\nusemtl red\n", "is an absolute path"},
        {"missing", "mtllib none.mtl\nusemtl red\n", "cannot be read"},
        {"too_big", "mtllib ../big.mtl\nusemtl red\n", "at most"},
        {"unknown_material", "mtllib palette.mtl\nusemtl blue\n", "blue"},
        {"before_its_file", "usemtl red\nmtllib palette.mtl\n", "red"},
        {"not_a_number", "mtllib palette.mtl\nusemtl odd\n", "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / "models" / "m.obj") << c.head << "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 3 2\n";
        std::string error;
        EXPECT_FALSE(load_obj(AssetFiles(dir), "models/m.obj", error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(TerrainGrid, HeightsScaleToTheMaxHeightFromTheCornerOverPlusXAndPlusZ) {
    // 3 x 2 samples, rows from z = 0: the middle of the far row is the peak.
    const MeshData m = terrain_mesh({20, 10, 40}, {0, 0, 0, 0, 1, 0.5f}, 3, 2);
    ASSERT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.vertices[0].position, glm::vec3(0, 0, 0));
    // Sample 4 is column 1 of row 1: x = 1/2 * 20 = 10, height = 1 * 10 = 10, z = 1/1 * 40 = 40.
    EXPECT_EQ(m.vertices[4].position, glm::vec3(10, 10, 40));
    EXPECT_EQ(m.vertices[5].position, glm::vec3(20, 5, 40));
    // 3 x 2 samples span 2 x 1 cells, each cut into two triangles of three indices: 12 in all.
    EXPECT_EQ(m.indices.size(), 2u * 2u * 3u);
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                        c = m.vertices[m.indices[i + 2]].position;
        EXPECT_GT(glm::cross(b - a, c - a).y, 0) << "faces up";
    }
    const MeshData flat = terrain_mesh({100, 20, 100}, {}, 0, 0);
    EXPECT_EQ(flat.vertices.size(), 4u);
    for (const Vertex& v : flat.vertices) EXPECT_EQ(v.position.y, 0);
    // Too few samples for the grid they claim: flat, never read past the end.
    EXPECT_EQ(terrain_mesh({10, 5, 10}, {1, 1}, 3, 3).vertices.size(), 4u);
}

// Every sample holds the same 16384, half of the 16-bit full scale of 32768. A voice playing the
// clip therefore yields 0.5 times its gain wherever it is read, and expected levels do not depend
// on the position.
AudioClip ramp_clip(int frames, int rate = 1000) {
    AudioClip clip;
    clip.name = "ramp";
    clip.sample_rate = rate;
    clip.channels = 1;
    for (int i = 0; i < frames; ++i) clip.samples.push_back(static_cast<std::int16_t>(16384));
    return clip;
}

// `voices` is the engine's side and `mix_voices` the mixer's, matched slot by slot, with id 0
// meaning a free slot. `follow_voices` brings the mixer's side up to date and `mix` then plays
// from it, so a change to `voices` must be followed before it can be heard. Both arrays start
// empty in each test, but keep their state between calls within one.
struct MixFixture : ::testing::Test {
    std::array<Voice, Audio::max_voices> voices{};
    MixVoices mix_voices{};
    AudioClip clip = ramp_clip(100);
    Listener listener{true, {0, 0, 0}, {1, 0, 0}};

    // Returns only the first left sample of the interleaved stereo buffer. The call also moves
    // every playing voice on by `frames`, and the pitch test uses it for that effect alone.
    float mixed_left(std::size_t frames = 10) {
        std::vector<float> out(2 * frames, 0.0f);
        mix(mix_voices, out.data(), frames);
        return out[0];
    }
};

TEST_F(MixFixture, VolumeListenerVolumeAndDistanceScaleAVoice) {
    voices[0] = {1, &clip, 0.0, 0.5f, 1.0f, false, false, {}};
    follow_voices(voices, 0.8f, listener, 1000, mix_voices);
    // Sample 0.5 * voice volume 0.5 * listener volume 0.8 = 0.2.
    EXPECT_NEAR(mixed_left(), 0.5f * 0.5f * 0.8f, 1e-4f);

    voices[1] = {2, &clip, 0.0, 1.0f, 1.0f, false, true, {0, 0, spatial_far + 1}};
    voices[2] = {3, &clip, 0.0, 1.0f, 1.0f, false, true, {0, 0, 1}};
    voices[0] = {};
    follow_voices(voices, 1.0f, listener, 1000, mix_voices);
    EXPECT_EQ(mix_voices[0].id, 0u) << "a freed slot falls silent";
    EXPECT_EQ(mix_voices[1].left + mix_voices[1].right, 0.0f) << "beyond the far distance";
    EXPECT_NEAR(mix_voices[2].left, 1.0f, 1e-4f) << "near and straight ahead: both ears, full";
    EXPECT_NEAR(mix_voices[2].right, 1.0f, 1e-4f);

    voices[2].world_position = {10, 0, 0};  // to the listener's right
    follow_voices(voices, 1.0f, listener, 1000, mix_voices);
    EXPECT_LT(mix_voices[2].left, 0.05f);
    // Panning moves the level across instead of just muting the far ear: straight ahead gives 1
    // per ear, while a voice at the side exceeds 1 in the near one.
    EXPECT_GT(mix_voices[2].right, 1.3f);

    listener.present = false;  // no camera: spatial voices play as plain ones
    follow_voices(voices, 1.0f, listener, 1000, mix_voices);
    // Voice 1 was silent because of its distance. Without a listener the distance no longer
    // counts, and its full volume returns.
    EXPECT_NEAR(mix_voices[1].left, 1.0f, 1e-4f);
}

TEST_F(MixFixture, PitchStepsThroughTheClipAndOnlyLoopingVoicesWrap) {
    voices[0] = {1, &clip, 0.0, 1.0f, 2.0f, false, false, {}};
    voices[1] = {2, &clip, 0.0, 1.0f, 1.0f, true, false, {}};
    follow_voices(voices, 1.0f, listener, 1000, mix_voices);
    // Source frames per output frame: pitch 2 * clip rate 1000 / output rate 1000.
    EXPECT_DOUBLE_EQ(mix_voices[0].step, 2.0);
    mixed_left(60);
    EXPECT_EQ(mix_voices[0].id, 0u) << "100 frames at pitch 2 end within 60 output frames";
    EXPECT_EQ(mix_voices[1].id, 2u);
    mixed_left(60);
    EXPECT_EQ(mix_voices[1].id, 2u) << "a looping voice wraps";
    // Two runs of 60 frames at step 1 reach 120, which wraps past the 100-frame clip to 20.
    EXPECT_NEAR(mix_voices[1].frame, 20.0, 1e-9);
    // A known voice keeps its own place; a new id in the slot starts at the engine's.
    voices[1].position = 0.09;
    follow_voices(voices, 1.0f, listener, 1000, mix_voices);
    // The engine's position is in seconds: 0.09 s * 1000 = frame 90. Still standing at 20 shows
    // that it was ignored for an id the mixer already plays.
    EXPECT_NEAR(mix_voices[1].frame, 20.0, 1e-9);
    voices[1].id = 7;
    follow_voices(voices, 1.0f, listener, 1000, mix_voices);
    EXPECT_NEAR(mix_voices[1].frame, 90.0, 1e-9);
}

TEST(AdCardQueue, VideosReportTheViewersChoiceAndCardsCloseInOrder) {
    AdCards cards;
    std::vector<adnet::ShowResult> results;
    cards.interstitial(2);
    cards.video("rewardedVideo", [&](adnet::ShowResult r) { results.push_back(r); });
    cards.fallback();
    ASSERT_TRUE(cards.showing());
    EXPECT_EQ(cards.top()->kind, AdCards::Kind::interstitial);
    cards.close(adnet::ShowResult::finished);  // an interstitial reports nothing
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(cards.top()->kind, AdCards::Kind::video);
    cards.close(adnet::ShowResult::skipped);
    EXPECT_EQ(results, std::vector<adnet::ShowResult>{adnet::ShowResult::skipped});
    EXPECT_EQ(cards.top()->kind, AdCards::Kind::fallback);
    cards.close(adnet::ShowResult::finished);
    EXPECT_FALSE(cards.showing());
    cards.close(adnet::ShowResult::finished);  // nothing up: nothing happens
    // A video's callback may show the next ad at once.
    cards.video("default", [&](adnet::ShowResult) { cards.interstitial(1); });
    // The callback adds a card while `close` is still running, so `close` must cope with its queue
    // changing during the call. Afterwards the video has to be gone and the new interstitial on
    // top.
    cards.close(adnet::ShowResult::finished);
    ASSERT_TRUE(cards.showing());
    EXPECT_EQ(cards.top()->kind, AdCards::Kind::interstitial);
}

// The event is zeroed first, so fields not set here, such as the repeat flag, read as a plain
// first press.
SDL_Event key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    return e;
}

SDL_Event pad_axis(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
}

// The device values written into the game's input, as the window does before a frame.
void feed(const DeviceInput& in, Input& input) {
    for (std::size_t i = 0; i < in.axes.size(); ++i) input.set_axis(DeviceInput::axis_names[i], in.axes[i]);
    // The index in `keys` is the numeric value of `Key`, so the array's order has to match that
    // enum.
    for (std::size_t i = 0; i < in.keys.size(); ++i) input.set_key(static_cast<Key>(i), in.keys[i]);
}

// No key-up is ever sent, so W, LEFT and later D stay held throughout. The later expectations
// depend on that.
TEST(InputMapping, KeysAndPadSetTheDrivingAxesAndTheDeviceUsedLastWins) {
    InputMapper mapper;
    Input input;
    auto send = [&](const SDL_Event& e) { mapper.handle(e, 1280, 720); };
    send(key(SDL_SCANCODE_W, true));
    send(key(SDL_SCANCODE_LEFT, true));
    feed(mapper.read(), input);
    EXPECT_EQ(input.axis("Vertical"), 1.0f);
    EXPECT_EQ(input.axis("Horizontal"), -1.0f);
    send(key(SDL_SCANCODE_D, true));  // both ways at once cancel out
    feed(mapper.read(), input);
    EXPECT_EQ(input.axis("Horizontal"), 0.0f);

    // The pad moves: its values win, a stick inside the dead zone counting as rest.
    send(pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
    // W is still down, yet the result below is -1 and not 0: the pad replaces the keyboard's
    // values and is not added to them.
    send(pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767));
    feed(mapper.read(), input);
    EXPECT_EQ(input.axis("Horizontal"), 1.0f);
    EXPECT_EQ(input.axis("Vertical"), -1.0f) << "the left trigger brakes";
    send(pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0));
    // SDL reports a stick pushed forward as negative y, so the sign flips on the way to
    // "Vertical". The trigger is released first so that it no longer brakes.
    send(pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -32767));  // stick forward, no trigger
    // 3000 of 32767 is about 0.09 of the travel, which must read as exactly 0.
    send(pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 3000));
    feed(mapper.read(), input);
    EXPECT_EQ(input.axis("Vertical"), 1.0f);
    EXPECT_EQ(input.axis("Horizontal"), 0.0f);

    // A key again: the keyboard's state counts once more.
    send(key(SDL_SCANCODE_ESCAPE, true));
    feed(mapper.read(), input);
    EXPECT_EQ(input.axis("Vertical"), 1.0f);
    EXPECT_EQ(input.axis("Horizontal"), 0.0f);
    EXPECT_TRUE(input.key_held(Key::back));
    send(key(SDL_SCANCODE_R, true));
    feed(mapper.read(), input);
    EXPECT_TRUE(input.key_held(Key::reload));
    EXPECT_FALSE(input.key_held(Key::crouch));
}

SDL_Event wheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

SDL_Event pad_button(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

TEST(InputMapping, TheForkLiftKeysAndTheDPadSetTheLiftAxis) {
    InputMapper mapper;
    Input input;
    auto send = [&](const SDL_Event& e) { mapper.handle(e, 1280, 720); };
    const struct {
        SDL_Event event;
        float lift;
        const char* what;
    } steps[] = {
        {key(SDL_SCANCODE_E, true), 1.0f, "E raises"},
        {key(SDL_SCANCODE_Q, true), 0.0f, "E and Q at once cancel out"},
        {key(SDL_SCANCODE_E, false), -1.0f, "Q alone lowers"},
        {key(SDL_SCANCODE_Q, false), 0.0f, "let go"},
        {key(SDL_SCANCODE_PAGEUP, true), 1.0f, "Page Up raises"},
        {key(SDL_SCANCODE_PAGEUP, false), 0.0f, "let go"},
        {key(SDL_SCANCODE_PAGEDOWN, true), -1.0f, "Page Down lowers"},
        {pad_button(SDL_CONTROLLER_BUTTON_DPAD_UP, true), 1.0f, "the pad, used last, wins: its D-pad up raises"},
        {pad_button(SDL_CONTROLLER_BUTTON_DPAD_UP, false), 0.0f, "the pad at rest"},
        {pad_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true), -1.0f, "D-pad down lowers"},
    };
    for (const auto& step : steps) {
        send(step.event);
        feed(mapper.read(), input);
        EXPECT_EQ(input.axis("Lift"), step.lift) << step.what;
    }
    EXPECT_EQ(input.axis("Vertical"), 0.0f) << "the lift leaves the driving alone";
}

TEST(InputMapping, NumberKeysWheelNotchesAndShouldersSwitchWeapons) {
    InputMapper mapper;
    Input input;
    auto send = [&](const SDL_Event& e) { mapper.handle(e, 1280, 720); };
    // Each read is one frame; the keys pressed in it are counted by the game.
    std::vector<Key> pressed;
    auto frame = [&] {
        feed(mapper.read(), input);
        for (Key k : {Key::weapon1, Key::weapon2, Key::weapon3, Key::weapon_next, Key::weapon_previous})
            if (input.key_pressed(k)) pressed.push_back(k);
        input.end_frame();
    };
    send(key(SDL_SCANCODE_2, true));
    frame();
    send(key(SDL_SCANCODE_2, false));
    frame();
    EXPECT_EQ(pressed, std::vector<Key>{Key::weapon2});

    // Two notches down in one frame are two presses of "next", in two frames (press, release,
    // press); one up is "previous".
    pressed.clear();
    send(wheel(-2));
    for (int i = 0; i < 4; ++i) frame();
    send(wheel(1));
    for (int i = 0; i < 2; ++i) frame();
    EXPECT_EQ(pressed, (std::vector<Key>{Key::weapon_next, Key::weapon_next, Key::weapon_previous}));

    // A fast roll keeps a few notches only.
    pressed.clear();
    send(wheel(-40));
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(pressed.size(), 3u);

    pressed.clear();
    send(pad_button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true));
    frame();
    frame();
    send(pad_button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false));
    send(pad_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true));
    frame();
    EXPECT_EQ(pressed, (std::vector<Key>{Key::weapon_next, Key::weapon_previous}));
}

// Corners: never a radius between zero and a pixel (ImGui divides by a segment count of zero
// there), never more than fits the rectangle with a pixel to spare.
TEST(UiShapes, CornersUnderAPixelAreSquareAndTheRestFit) {
    struct Case {
        float w, h, rounding, radius;
    };
    const Case cases[] = {
        {200, 60, 7.2f, 7.2f},  {6.0000005f, 6.0000005f, 3, 1}, {2.0000001f, 40, 3, 0}, {5.9f, 5.9f, 3, 0},
        {10, 10, 9, 3},         {-10, 10, 9, 3},                 {40, 40, 0.3f, 0},      {40, 40, NAN, 0},
        {NAN, 40, 3, 0},        {40, 40, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " rounded " << c.rounding);
        EXPECT_NEAR(corner_radius(c.w, c.h, c.rounding), c.radius, 1e-5f);
    }
}

// ImGui's own arithmetic on the shapes: the sizes that killed the window (bars of far creatures
// two pixels and a hair high or wide) draw, and nothing under a pixel or not a number adds a
// vertex.
TEST(UiShapes, ShrunkenRoundedRectanglesDrawAndSliversAreLeftOut) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no settings file in the working folder
    io.DisplaySize = ImVec2(1280, 720);
    io.Fonts->Build();
    ImGui::NewFrame();
    ImDrawList& draw = *ImGui::GetBackgroundDrawList();
    for (float side = 1.9f; side < 8.0f; side += 0.013f) {
        fill_rect(draw, ImVec2(100, 100), ImVec2(100 + side, 100 + side * 0.5f + 1.7f), 0xffffffffu, 3);
        outline_rect(draw, ImVec2(100, 100), ImVec2(100 + side, 104 + side), 0xffffffffu, 3, 2);
    }
    // Two pixels and a float step: ImGui alone would round it with a radius of 5e-7 px.
    fill_rect(draw, ImVec2(10, 10), ImVec2(12.000001f, 12.000001f), 0xffffffffu, 3);
    const int drawn = draw.VtxBuffer.Size;
    EXPECT_GT(drawn, 0);
    fill_rect(draw, ImVec2(10, 10), ImVec2(10.5f, 40), 0xffffffffu, 3);
    fill_rect(draw, ImVec2(10, 10), ImVec2(NAN, 40), 0xffffffffu, 3);
    outline_rect(draw, ImVec2(10, 10), ImVec2(40, 10.9f), 0xffffffffu, 3, 2);
    EXPECT_EQ(draw.VtxBuffer.Size, drawn);
    ImGui::EndFrame();
    ImGui::DestroyContext();
}

// The map turns with its centre: what lies ahead is up whichever way the centre faces, the
// right side right, and `range` metres reach the edge.
TEST(MiniMapPlace, AheadIsUpAndRangeReachesTheEdge) {
    MiniMap map;
    map.range = 20;
    struct Case {
        glm::vec3 forward, point;
        glm::vec2 placed;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 20}, {0, -1}},     {{0, 0, 1}, {10, 5, 0}, {0.5f, 0}},   {{0, 0, 1}, {0, 0, -40}, {0, 2}},
        {{1, 0, 0}, {10, 0, 0}, {0, -0.5f}},  {{1, 0, 0}, {0, 0, -10}, {0.5f, 0}},  {{0, -1, 0}, {0, 0, 10}, {0, -0.5f}},
        {{0, 0.5f, -2}, {-10, 0, 0}, {0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "forward " << c.forward.x << "," << c.forward.y << "," << c.forward.z);
        const glm::vec2 v = map.place({0, 3, 0}, c.forward, c.point);
        EXPECT_NEAR(v.x, c.placed.x, 1e-5f);
        EXPECT_NEAR(v.y, c.placed.y, 1e-5f);
    }
}

SDL_Event mouse_button(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouse_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Window pixels of the 1280 x 720 window, as SDL gives them: a share of the width and height.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x / 1280.0f;
    e.tfinger.y = y / 720.0f;
    return e;
}

// The run's inputs as the window tells them, to count what reached the game.
class HeardSteps : public RunListener {
public:
    void started(Game&) override {}
    void acted(const std::vector<std::string>& words) override {
        std::string line;
        for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
        lines.push_back(line);
    }
    void framed(float) override {}
    void finished() override {}
    long count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }
    std::vector<std::string> lines;
};

// A screen of buttons: Press (shows Shown), Video (its text on a child without a Rect, shows
// Watched), the two hold buttons Left and Throttle, and a steering wheel centred at (400, 520).
constexpr const char* pointer_scene = R"([
  { "name": "Press", "components": [ { "type": "Rect", "fields": { "rect": [40, 600, 200, 80] } },
      { "type": "Label", "fields": { "text": "Press" } },
      { "type": "Button", "fields": { "onClick": [ { "target": "Shown", "component": "Panel", "handler": "show" } ] } } ] },
  { "name": "Video", "components": [ { "type": "Rect", "fields": { "rect": [500, 300, 200, 60] } },
      { "type": "Button", "fields": { "onClick": [ { "target": "Watched", "component": "Panel", "handler": "show" } ] } } ],
    "children": [ { "name": "Label", "components": [ { "type": "Label", "fields": { "text": "Watch" } } ] } ] },
  { "name": "Left", "components": [ { "type": "Rect", "fields": { "rect": [20, 400, 140, 140] } },
      { "type": "HoldButton", "fields": { "axis": "Horizontal", "value": -1 } } ] },
  { "name": "Throttle", "components": [ { "type": "Rect", "fields": { "rect": [1100, 400, 140, 140] } },
      { "type": "HoldButton", "fields": { "axis": "Vertical", "value": 1 } } ] },
  { "name": "Wheel", "components": [ { "type": "Rect", "fields": { "rect": [300, 420, 200, 200] } },
      { "type": "SteeringWheel", "fields": { "max_angle": 90, "return_speed": 180 } } ] },
  { "name": "Shown", "active": false, "components": [ { "type": "Panel" } ] },
  { "name": "Watched", "active": false, "components": [ { "type": "Panel" } ] }
])";

// SDL's events through the mapper and the widgets, frame by frame as the window runs them: the
// events of a frame, the pointers gathered, the widgets laid out and pressed, the game's frame.
class PointerPresses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.ok());
        std::ofstream(temp_.file("build.json")) << R"({ "scenes": ["s.json"] })";
        std::ofstream(temp_.file("s.json")) << R"({ "entities": )" << pointer_scene << " }";
        std::vector<SceneError> errors;
        library_ = SceneLibrary::load(temp_.path(), game_registry(), settings_, errors);
        ASSERT_TRUE(errors.empty()) << errors.front().text();
        GameOptions options;
        options.log_sink = [](LogLevel, std::string_view) {};
        game_ = std::make_unique<Game>(game_registry(), *library_, settings_, std::move(options));
        ASSERT_TRUE(game_->scenes().open_now(0));
        steps_.attach(*game_, heard_);
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;  // no settings file in the working folder
        ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
        ui_ = std::make_unique<UiLayer>(renderer_, ROADBOUND_FONT_FILE);
        ui_->load_fonts();
        frame();
    }
    void TearDown() override {
        ui_.reset();
        if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    }

    // One frame with these events before it.
    void frame(std::initializer_list<SDL_Event> events = {}) {
        for (const SDL_Event& e : events) mapper_.handle(e, 1280, 720);
        mapper_.refresh_pointers();
        ImGui::NewFrame();
        ui_->draw(game_->scenes(), nullptr, 1280, 720, mapper_.pointers(), UiLayer::Input::live, steps_);
        ImGui::EndFrame();
        game_->frame(1.0f / 60.0f);
    }
    bool active(const char* path) { return test::entity_at(game_->scenes(), path).active_self(); }
    float axis(const char* name) { return game_->input().axis(name); }
    bool held(const char* path) { return test::component_at<HoldButton>(game_->scenes(), path).held(); }

    test::TempDir temp_{"rb-pointer-test"};
    Settings settings_;
    std::unique_ptr<SceneLibrary> library_;
    std::unique_ptr<Game> game_;
    HeardSteps heard_;
    InputSteps steps_;
    Log log_;
    GlRenderer renderer_{temp_.path(), log_};  // never given a GL context: the scene has no sprites
    std::unique_ptr<UiLayer> ui_;
    InputMapper mapper_;
};

TEST_F(PointerPresses, AFingerTapPressesTheButtonItLiftsFrom) {
    // Down in one frame, up in the next: the mouse never moved, so the release must be taken
    // where the finger came up, not where the mouse last was.
    frame({mouse_motion(900, 100)});
    frame({finger(SDL_FINGERDOWN, 7, 140, 640)});
    EXPECT_FALSE(active("Shown"));
    frame({finger(SDL_FINGERUP, 7, 140, 640)});
    EXPECT_TRUE(active("Shown"));
    EXPECT_EQ(heard_.count("click Press"), 1);
    // A tap within one frame, and one on the button whose text comes from its child.
    frame({finger(SDL_FINGERDOWN, 8, 600, 330), finger(SDL_FINGERUP, 8, 600, 330)});
    EXPECT_TRUE(active("Watched"));
    EXPECT_EQ(heard_.count("click Video"), 1);
    // A touch SDL makes up from the mouse is not a second press.
    SDL_Event from_mouse = finger(SDL_FINGERDOWN, 0, 140, 640);
    from_mouse.tfinger.touchId = SDL_MOUSE_TOUCHID;
    SDL_Event lifted = from_mouse;
    lifted.type = SDL_FINGERUP;
    frame({from_mouse, lifted});
    EXPECT_EQ(heard_.count("click Press"), 1);
    // A finger that slides off before it lifts presses nothing.
    frame({finger(SDL_FINGERDOWN, 9, 140, 640)});
    frame({finger(SDL_FINGERMOTION, 9, 700, 100), finger(SDL_FINGERUP, 9, 700, 100)});
    EXPECT_EQ(heard_.count("click Press"), 1);
}

TEST_F(PointerPresses, AMouseClickWithinOneFrameIsAClickAndEachCountsOnce) {
    frame({mouse_motion(140, 640), mouse_button(true, 140, 640), mouse_button(false, 140, 640)});
    EXPECT_TRUE(active("Shown"));
    EXPECT_EQ(heard_.count("click Press"), 1);
    // Two quick clicks in one frame are two clicks; nothing is left over for the next frame.
    frame({mouse_button(true, 600, 330), mouse_button(false, 600, 330), mouse_button(true, 600, 330), mouse_button(false, 600, 330)});
    frame();
    EXPECT_EQ(heard_.count("click Video"), 2);
    // Pressed on one button, released on another: nothing.
    frame({mouse_button(true, 140, 640)});
    frame({mouse_motion(600, 330), mouse_button(false, 600, 330)});
    EXPECT_EQ(heard_.count("click Press"), 1);
    EXPECT_EQ(heard_.count("click Video"), 2);
}

TEST_F(PointerPresses, ALeftPressOnAnOnScreenControlIsItsAndFiresNothing) {
    mapper_.set_screen_claims([this](const glm::vec2& at) { return ui_->pressable_at(at); });
    const auto fires = [this] { return mapper_.read().keys[static_cast<std::size_t>(Key::fire)]; };
    struct Case {
        const char* where;
        int x, y;
        bool fires;
    } cases[] = {{"a button", 140, 640, false}, {"a button's child label", 600, 330, false}, {"a hold button", 1170, 470, false},
                 {"the open screen", 900, 100, true}};
    for (const Case& c : cases) {
        frame({mouse_motion(c.x, c.y), mouse_button(true, c.x, c.y)});
        EXPECT_EQ(fires(), c.fires) << c.where;
        // Held on and dragged off, the press stays the control's until it is let go.
        frame({mouse_motion(900, 100)});
        EXPECT_EQ(fires(), c.fires) << c.where;
        frame({mouse_button(false, 900, 100)});
        EXPECT_FALSE(fires()) << c.where;
    }
}

TEST_F(PointerPresses, TwoFingersHoldTwoButtonsAndATapHoldsOneForAFrame) {
    frame({finger(SDL_FINGERDOWN, 1, 90, 470), finger(SDL_FINGERDOWN, 2, 1170, 470)});
    EXPECT_EQ(axis("Horizontal"), -1.0f);
    EXPECT_EQ(axis("Vertical"), 1.0f);
    frame({finger(SDL_FINGERMOTION, 1, 95, 480)});
    EXPECT_TRUE(held("Left"));
    EXPECT_TRUE(held("Throttle"));
    // The first finger lifts: its button lets go, the other stays held.
    frame({finger(SDL_FINGERUP, 1, 95, 480)});
    EXPECT_FALSE(held("Left"));
    EXPECT_EQ(axis("Horizontal"), 0.0f);
    EXPECT_TRUE(held("Throttle"));
    frame({finger(SDL_FINGERUP, 2, 1170, 470)});
    EXPECT_FALSE(held("Throttle"));
    EXPECT_EQ(axis("Vertical"), 0.0f);
    // A tap on a hold button within one frame holds it for that frame, then lets go.
    frame({finger(SDL_FINGERDOWN, 3, 90, 470), finger(SDL_FINGERUP, 3, 90, 470)});
    EXPECT_EQ(heard_.count("hold Left down"), 2);
    EXPECT_EQ(axis("Horizontal"), -1.0f);
    frame();
    EXPECT_EQ(heard_.count("hold Left up"), 2);
    EXPECT_EQ(axis("Horizontal"), 0.0f);
    // The mouse holds as a finger does, beside one.
    frame({mouse_motion(1170, 470), mouse_button(true, 1170, 470), finger(SDL_FINGERDOWN, 4, 90, 470)});
    EXPECT_TRUE(held("Throttle"));
    EXPECT_TRUE(held("Left"));
}

TEST_F(PointerPresses, OneFingerTurnsTheWheelWhileAnotherHoldsThePedalAndLetGoItSpringsBack) {
    const auto wheel = [this]() -> SteeringWheel& { return test::component_at<SteeringWheel>(game_->scenes(), "Wheel"); };
    // [px] a point on the wheel `degrees` clockwise from its top, 80 px out from its centre.
    const auto rim = [](float degrees) {
        const float a = glm::radians(degrees);
        return glm::vec2(400.0f + 80.0f * std::sin(a), 520.0f - 80.0f * std::cos(a));
    };
    const auto at = [&](Uint32 type, SDL_FingerID id, float degrees) { return finger(type, id, rim(degrees).x, rim(degrees).y); };
    frame({at(SDL_FINGERDOWN, 1, 0), finger(SDL_FINGERDOWN, 2, 1170, 470)});
    EXPECT_TRUE(wheel().held());
    EXPECT_EQ(heard_.count("steer Wheel 0"), 1);
    EXPECT_EQ(axis("Vertical"), 1.0f);
    // A quarter of its lock to the right, in two drags; the pedal finger moving changes nothing.
    frame({at(SDL_FINGERMOTION, 1, 10), finger(SDL_FINGERMOTION, 2, 1180, 480)});
    frame({at(SDL_FINGERMOTION, 1, 22.5f)});
    EXPECT_NEAR(wheel().angle(), 22.5f, 1.0f);
    EXPECT_NEAR(axis("Horizontal"), 0.25f, 0.02f);
    EXPECT_TRUE(held("Throttle"));
    // Round past the bottom and on: held at full lock, not wrapped round to the left.
    for (float d : {60.0f, 100.0f, 140.0f, 175.0f, 200.0f}) frame({at(SDL_FINGERMOTION, 1, d)});
    EXPECT_EQ(wheel().angle(), 90.0f);
    EXPECT_EQ(axis("Horizontal"), 1.0f);
    // Let go: it springs back at 180 degrees a second and gives the axis back in the middle.
    frame({at(SDL_FINGERUP, 1, 200)});
    EXPECT_EQ(heard_.count("steer Wheel up"), 1);
    EXPECT_FALSE(wheel().held());
    for (int i = 0; i < 15; ++i) frame();
    EXPECT_NEAR(wheel().angle(), 45.0f, 4.0f);
    EXPECT_GT(axis("Horizontal"), 0.4f);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(wheel().angle(), 0.0f);
    EXPECT_EQ(axis("Horizontal"), 0.0f);
    EXPECT_TRUE(held("Throttle"));
    // A finger that goes down off the wheel (in its square's corner) does not take it.
    frame({finger(SDL_FINGERDOWN, 3, 305, 425)});
    EXPECT_FALSE(wheel().held());
}

TEST(MenuKeys, ArrowsDPadAndStickMoveEnterAndAPress) {
    InputMapper mapper;
    auto send = [&](const SDL_Event& e) { mapper.handle(e, 1280, 720); };
    auto held = [&](Key k) { return mapper.read().keys[static_cast<std::size_t>(k)]; };
    const struct {
        SDL_Event down, up;
        Key key;
    } cases[] = {
        {key(SDL_SCANCODE_UP, true), key(SDL_SCANCODE_UP, false), Key::up},
        {key(SDL_SCANCODE_DOWN, true), key(SDL_SCANCODE_DOWN, false), Key::down},
        {key(SDL_SCANCODE_LEFT, true), key(SDL_SCANCODE_LEFT, false), Key::left},
        {key(SDL_SCANCODE_RIGHT, true), key(SDL_SCANCODE_RIGHT, false), Key::right},
        {key(SDL_SCANCODE_RETURN, true), key(SDL_SCANCODE_RETURN, false), Key::accept},
        {key(SDL_SCANCODE_KP_ENTER, true), key(SDL_SCANCODE_KP_ENTER, false), Key::accept},
        {pad_button(SDL_CONTROLLER_BUTTON_DPAD_UP, true), pad_button(SDL_CONTROLLER_BUTTON_DPAD_UP, false), Key::up},
        {pad_button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true), pad_button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false), Key::right},
        {pad_button(SDL_CONTROLLER_BUTTON_A, true), pad_button(SDL_CONTROLLER_BUTTON_A, false), Key::accept},
        {pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 30000), pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0), Key::down},
        {pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -30000), pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0), Key::left},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(key_names[static_cast<std::size_t>(c.key)]));
        send(c.down);
        EXPECT_TRUE(held(c.key));
        send(c.up);
        EXPECT_FALSE(held(c.key));
    }
    // The stick moves the focus once per push: a little back from the edge still holds it.
    send(pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 30000));
    send(pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 17000));
    EXPECT_TRUE(held(Key::down));
    send(pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 6000));
    EXPECT_FALSE(held(Key::down));
    // The pad's A is also "Jump", and B goes back.
    send(pad_button(SDL_CONTROLLER_BUTTON_A, true));
    EXPECT_EQ(mapper.read().axes[2], 1.0f);
    send(pad_button(SDL_CONTROLLER_BUTTON_A, false));
    send(pad_button(SDL_CONTROLLER_BUTTON_B, true));
    EXPECT_TRUE(held(Key::back));
}

TEST(MenuKeys, ReboundControlsFollowTheirNewKeysAndTheLastPressIsReported) {
    InputMapper mapper;
    auto send = [&](const SDL_Event& e) { mapper.handle(e, 1280, 720); };
    auto keys = PlayerSettings::default_keys();
    auto pads = PlayerSettings::default_pads();
    // Jump on Left, steer left on Space; pause on the pad's Y.
    std::swap(keys[static_cast<std::size_t>(Control::jump)], keys[static_cast<std::size_t>(Control::steer_left)]);
    pads[static_cast<std::size_t>(Control::pause)] = Input::pad_code_base + SDL_CONTROLLER_BUTTON_Y;
    pads[static_cast<std::size_t>(Control::crouch)] = Input::pad_code_base + SDL_CONTROLLER_BUTTON_START;
    mapper.bindings().set(keys, pads);
    send(key(SDL_SCANCODE_LEFT, true));
    DeviceInput in = mapper.read();
    EXPECT_EQ(in.axes[2], 1.0f) << "Left jumps";
    EXPECT_EQ(in.axes[0], 0.0f) << "and no longer steers";
    EXPECT_TRUE(in.keys[static_cast<std::size_t>(Key::left)]) << "the arrows still move the menu focus";
    EXPECT_EQ(in.pressed_code, SDL_SCANCODE_LEFT);
    EXPECT_EQ(mapper.read().pressed_code, 0) << "a press is reported once";
    send(key(SDL_SCANCODE_LEFT, false));
    send(key(SDL_SCANCODE_SPACE, true));
    EXPECT_EQ(mapper.read().axes[0], -1.0f);
    send(key(SDL_SCANCODE_SPACE, false));
    // W A S D and Escape stay as alternates while nothing else has them.
    send(key(SDL_SCANCODE_A, true));
    EXPECT_EQ(mapper.read().axes[0], -1.0f);
    send(key(SDL_SCANCODE_A, false));
    send(key(SDL_SCANCODE_ESCAPE, true));
    EXPECT_TRUE(mapper.read().keys[static_cast<std::size_t>(Key::back)]);
    send(key(SDL_SCANCODE_ESCAPE, false));
    send(pad_button(SDL_CONTROLLER_BUTTON_Y, true));
    in = mapper.read();
    EXPECT_TRUE(in.keys[static_cast<std::size_t>(Key::pause)]);
    EXPECT_EQ(in.pressed_code, Input::pad_code_base + SDL_CONTROLLER_BUTTON_Y);
    send(pad_button(SDL_CONTROLLER_BUTTON_START, true));
    in = mapper.read();
    EXPECT_TRUE(in.keys[static_cast<std::size_t>(Key::crouch)]) << "Start now crouches";
    send(pad_button(SDL_CONTROLLER_BUTTON_Y, false));
    EXPECT_FALSE(mapper.read().keys[static_cast<std::size_t>(Key::pause)]);
}

TEST_F(MixFixture, MasterScalesEveryVoiceAndEffectsTheOnesThatDoNotLoop) {
    voices[0] = {1, &clip, 0.0, 1.0f, 1.0f, false, false, {}};
    voices[1] = {2, &clip, 0.0, 1.0f, 1.0f, true, false, {}};
    follow_voices(voices, 1.0f, listener, 1000, mix_voices, Volumes{0.5f, 0.4f});
    EXPECT_NEAR(mix_voices[0].left, 0.5f * 0.4f, 1e-5f);
    EXPECT_NEAR(mix_voices[1].left, 0.5f, 1e-5f) << "a looping voice (music, an engine) takes the master volume alone";
    // The sound switch still silences everything, whatever the volumes.
    follow_voices(voices, 0.0f, listener, 1000, mix_voices, Volumes{1.0f, 1.0f});
    EXPECT_EQ(mix_voices[0].left + mix_voices[1].left, 0.0f);
}


TEST(PadMappings, AGameControllerDbInThePlayersConfigFolderIsRead) {
    namespace fs = std::filesystem;
    const fs::path home = fs::path(testing::TempDir()) / ("pad_mappings_" + std::to_string(::getpid()));
    fs::create_directories(home / "roadbound");
    const std::string guid = "030000005e040000ab12000001010000";
    std::ofstream(home / "roadbound" / "gamecontrollerdb.txt")
        << "# a pad SDL does not know\n"
        << guid << ",Test Pad,a:b0,b:b1,x:b2,y:b3,back:b6,start:b7,leftx:a0,lefty:a1,dpup:h0.1,dpdown:h0.4,platform:Linux,\n";
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    const std::vector<std::string> files = pad_mapping_files("/nowhere/share/roadbound/scenes");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (home / "roadbound" / "gamecontrollerdb.txt").string());
    EXPECT_EQ(files[1], "/nowhere/share/roadbound/gamecontrollerdb.txt");
    // SDL keeps mappings from before its controllers start (no subsystem, so no D-Bus here).
    const std::vector<std::string> notes = load_pad_mappings(files);
    ASSERT_EQ(notes.size(), 1u) << "a file that is not there is no news";
    EXPECT_EQ(notes[0], "1 game-controller mappings read from " + files[0]);
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid.c_str()));
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Test Pad"), std::string::npos);
    SDL_free(mapping);
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace rb
