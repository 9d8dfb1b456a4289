// The desktop front end's parts that need no display: primitive meshes, OBJ files and terrain
// grids, the sound mixer's arithmetic, and the ad cards' queue and results.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <SDL.h>
#include <glm/geometric.hpp>

#include "app/desktop/ad_cards.h"
#include "app/desktop/audio_mix.h"
#include "app/desktop/input_mapper.h"
#include "app/desktop/mesh_data.h"
#include "app/desktop/ui_scale.h"
#include "engine/input.h"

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
            if (glm::length(face) < 1e-9f) continue;  // the poles' slivers
            const glm::vec3 centre = (a.position + b.position + d.position) / 3.0f;
            if (glm::dot(face, a.normal + b.normal + d.normal) <= 0) ++wrong;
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
    std::string error;
    const auto square = load_obj(dir / "square.obj", error);
    ASSERT_TRUE(square) << error;
    EXPECT_EQ(square->indices.size(), 6u);
    for (const Vertex& v : square->vertices) EXPECT_NEAR(std::fabs(v.normal.y), 1.0f, 1e-5f);
    for (const char* bad : {"broken.obj", "empty.obj", "missing.obj"}) {
        SCOPED_TRACE(bad);
        error.clear();
        EXPECT_FALSE(load_obj(dir / bad, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(TerrainGrid, HeightsScaleToTheMaxHeightFromTheCornerOverPlusXAndPlusZ) {
    // 3 x 2 samples, rows from z = 0: the middle of the far row is the peak.
    const MeshData m = terrain_mesh({20, 10, 40}, {0, 0, 0, 0, 1, 0.5f}, 3, 2);
    ASSERT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.vertices[0].position, glm::vec3(0, 0, 0));
    EXPECT_EQ(m.vertices[4].position, glm::vec3(10, 10, 40));
    EXPECT_EQ(m.vertices[5].position, glm::vec3(20, 5, 40));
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

AudioClip ramp_clip(int frames, int rate = 1000) {
    AudioClip clip;
    clip.name = "ramp";
    clip.sample_rate = rate;
    clip.channels = 1;
    for (int i = 0; i < frames; ++i) clip.samples.push_back(static_cast<std::int16_t>(16384));
    return clip;
}

struct MixFixture : ::testing::Test {
    std::array<Voice, Audio::max_voices> voices{};
    MixVoices mix_voices{};
    AudioClip clip = ramp_clip(100);
    Listener listener{true, {0, 0, 0}, {1, 0, 0}};

    float mixed_left(std::size_t frames = 10) {
        std::vector<float> out(2 * frames, 0.0f);
        mix(mix_voices, out.data(), frames);
        return out[0];
    }
};

TEST_F(MixFixture, VolumeListenerVolumeAndDistanceScaleAVoice) {
    voices[0] = {1, &clip, 0.0, 0.5f, 1.0f, false, false, {}};
    follow_voices(voices, 0.8f, listener, 1000, mix_voices);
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
    EXPECT_GT(mix_voices[2].right, 1.3f);

    listener.present = false;  // no camera: spatial voices play as plain ones
    follow_voices(voices, 1.0f, listener, 1000, mix_voices);
    EXPECT_NEAR(mix_voices[1].left, 1.0f, 1e-4f);
}

TEST_F(MixFixture, PitchStepsThroughTheClipAndOnlyLoopingVoicesWrap) {
    voices[0] = {1, &clip, 0.0, 1.0f, 2.0f, false, false, {}};
    voices[1] = {2, &clip, 0.0, 1.0f, 1.0f, true, false, {}};
    follow_voices(voices, 1.0f, listener, 1000, mix_voices);
    EXPECT_DOUBLE_EQ(mix_voices[0].step, 2.0);
    mixed_left(60);
    EXPECT_EQ(mix_voices[0].id, 0u) << "100 frames at pitch 2 end within 60 output frames";
    EXPECT_EQ(mix_voices[1].id, 2u);
    mixed_left(60);
    EXPECT_EQ(mix_voices[1].id, 2u) << "a looping voice wraps";
    EXPECT_NEAR(mix_voices[1].frame, 20.0, 1e-9);
    // A known voice keeps its own place; a new id in the slot starts at the engine's.
    voices[1].position = 0.09;
    follow_voices(voices, 1.0f, listener, 1000, mix_voices);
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
    cards.close(adnet::ShowResult::finished);
    ASSERT_TRUE(cards.showing());
    EXPECT_EQ(cards.top()->kind, AdCards::Kind::interstitial);
}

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
    for (std::size_t i = 0; i < in.keys.size(); ++i) input.set_key(static_cast<Key>(i), in.keys[i]);
}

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
    send(pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767));
    feed(mapper.read(), input);
    EXPECT_EQ(input.axis("Horizontal"), 1.0f);
    EXPECT_EQ(input.axis("Vertical"), -1.0f) << "the left trigger brakes";
    send(pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0));
    send(pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -32767));  // stick forward, no trigger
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

}  // namespace
}  // namespace rb
