// Writes the terrain tiles' terrain textures of the play scene's environments into OUT (normally
// scenes/textures): hills_I_J.png for tile column I (along +x) and row J (along +z), 129 x 129
// grey pixels each. Heights are a function of world x and z, so neighbouring tiles share their
// edge samples and join without a step. The strip where the levels are stays flat at 0.
//   make_textures OUT

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image_write.h>

namespace {

constexpr int tiles_x = 4, tiles_z = 8;
constexpr float tile_size = 500.0f;                     // [m]
constexpr float origin_x = -1000.0f, origin_z = -500.0f;  // the grid's corner [m]
constexpr int samples = 129;
constexpr float flat_from = -150.0f, flat_to = 350.0f;  // [m] of x: the levels' strip
constexpr float rise = 200.0f;                          // [m] from flat to full hills

float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// 0..1 of the tiles' max height.
float height(float x, float z) {
    const float away = std::max(flat_from - x, x - flat_to);
    const float hills = 0.55f + 0.25f * std::sin(x * 0.011f + 0.7f) * std::cos(z * 0.008f) +
                        0.15f * std::sin(z * 0.023f + x * 0.017f) + 0.05f * std::cos(x * 0.061f - z * 0.047f);
    return smooth(away / rise) * std::clamp(hills, 0.0f, 1.0f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures OUT\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(samples) * samples);
    for (int i = 0; i < tiles_x; ++i)
        for (int j = 0; j < tiles_z; ++j) {
            for (int r = 0; r < samples; ++r)
                for (int c = 0; c < samples; ++c) {
                    const float x = origin_x + tile_size * (static_cast<float>(i) + static_cast<float>(c) / (samples - 1));
                    const float z = origin_z + tile_size * (static_cast<float>(j) + static_cast<float>(r) / (samples - 1));
                    pixels[static_cast<std::size_t>(r) * samples + static_cast<std::size_t>(c)] =
                        static_cast<unsigned char>(std::lround(height(x, z) * 255.0f));
                }
            const std::string file = (out / ("hills_" + std::to_string(i) + "_" + std::to_string(j) + ".png")).string();
            if (!stbi_write_png(file.c_str(), samples, samples, 1, pixels.data(), samples)) {
                std::fprintf(stderr, "make_textures: cannot write %s\n", file.c_str());
                return 1;
            }
        }
    // Soft blue ripples whose sines repeat exactly across the picture, so the scrolled and tiled
    // water shows no seams.
    constexpr int side = 64;
    constexpr float turn = 6.2831853f / side;
    std::vector<unsigned char> water(static_cast<std::size_t>(side) * side * 3);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const float wave = 0.5f + 0.25f * std::sin(static_cast<float>(c) * turn * 2.0f + std::sin(static_cast<float>(r) * turn) * 1.5f) +
                               0.25f * std::sin(static_cast<float>(r) * turn * 3.0f);
            unsigned char* px = &water[(static_cast<std::size_t>(r) * side + static_cast<std::size_t>(c)) * 3];
            px[0] = static_cast<unsigned char>(std::lround(150.0f + 60.0f * wave));
            px[1] = static_cast<unsigned char>(std::lround(190.0f + 50.0f * wave));
            px[2] = static_cast<unsigned char>(std::lround(225.0f + 30.0f * wave));
        }
    const std::string file = (out / "water.png").string();
    if (!stbi_write_png(file.c_str(), side, side, 3, water.data(), side * 3)) {
        std::fprintf(stderr, "make_textures: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}
