// Writes the pictures of the play scene's environments into OUT (normally scenes/textures):
// - hills_I_J.png, the height maps of tile column I (along +x) and row J (along +z), 129 x 129
//   grey pixels each. Heights are a function of world x and z, so neighbouring tiles share their
//   edge samples and join without a step. The strip where the levels are stays flat at 0.
// - water.png, the ponds' ripples.
// - ground_grass.png, ground_sand.png, ground_snow.png: the environments' ground, 256 x 256 RGB.
//   The terrain repeats one every 10 m near the car and a ten times coarser copy far away, so
//   each has detail at the centimetre scale and patches at the scale of the whole picture, and
//   every pattern repeats exactly across the picture's edges.
//   make_textures OUT

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

bool write_rgb(const std::filesystem::path& file, int side, const std::vector<unsigned char>& rgb) {
    if (stbi_write_png(file.string().c_str(), side, side, 3, rgb.data(), side * 3)) return true;
    std::fprintf(stderr, "make_textures: cannot write %s\n", file.string().c_str());
    return false;
}

// The ground pictures' side [px]; 256 px over 10 m is 4 cm a pixel near the car.
constexpr int ground = 256;
constexpr float tau = 6.2831853f;

// 0..1, a fixed function of the lattice point, the periods and the seed. Points are taken
// modulo the periods, which makes every noise built on them repeat across the picture.
float lattice(int x, int y, int period_x, int period_y, std::uint32_t seed) {
    x = ((x % period_x) + period_x) % period_x;
    y = ((y % period_y) + period_y) % period_y;
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffffu);
}

// Smoothly interpolated lattice values, `period_x` cells across the ground picture and
// `period_y` down it (fewer down than across stretches the pattern along y); 0..1.
float value_noise(float px, float py, int period_x, int period_y, std::uint32_t seed) {
    const float u = px * static_cast<float>(period_x) / ground, v = py * static_cast<float>(period_y) / ground;
    const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
    const float fx = smooth(u - static_cast<float>(x0)), fy = smooth(v - static_cast<float>(y0));
    const float a = lattice(x0, y0, period_x, period_y, seed), b = lattice(x0 + 1, y0, period_x, period_y, seed);
    const float c = lattice(x0, y0 + 1, period_x, period_y, seed), d = lattice(x0 + 1, y0 + 1, period_x, period_y, seed);
    return (a + (b - a) * fx) * (1.0f - fy) + (c + (d - c) * fx) * fy;
}

float value_noise(float px, float py, int period, std::uint32_t seed) { return value_noise(px, py, period, period, seed); }

// Octaves of value noise from `period` cells up, each twice as fine and half as strong; 0..1.
float fractal(float px, float py, int period, int octaves, std::uint32_t seed) {
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += value_noise(px, py, period << o, seed + static_cast<std::uint32_t>(o) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

using Colour = std::array<float, 3>;

Colour mix(const Colour& a, const Colour& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Even levels only: the last bit is invisible on the ground and costs a sixth of the file.
void put(std::vector<unsigned char>& rgb, int x, int y, const Colour& c) {
    unsigned char* px = &rgb[(static_cast<std::size_t>(y) * ground + static_cast<std::size_t>(x)) * 3];
    for (std::size_t k = 0; k < 3; ++k) px[k] = static_cast<unsigned char>(2 * std::lround(std::clamp(c[k], 0.0f, 1.0f) * 127.0f));
}

// Meadow: dark and sunlit patches, clumps, and a fine grain of blades that also shifts the hue
// (shadowed blades bluer, lit ones yellower).
std::vector<unsigned char> grass() {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(ground) * ground * 3);
    const Colour dark{0.17f, 0.33f, 0.12f}, light{0.36f, 0.54f, 0.17f}, shadow{0.10f, 0.24f, 0.10f}, lit{0.52f, 0.62f, 0.24f};
    for (int y = 0; y < ground; ++y)
        for (int x = 0; x < ground; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float patch = fractal(fx, fy, 2, 3, 11u);
            const float clump = fractal(fx, fy, 16, 2, 23u);
            const float blade = 0.3f * value_noise(fx, fy, 128, 37u) + 0.7f * value_noise(fx, fy, 64, 41u);
            Colour c = mix(dark, light, smooth(patch * 1.6f - 0.3f));
            const float detail = (clump - 0.5f) * 0.9f + (blade - 0.5f) * 1.1f;
            c = detail < 0.0f ? mix(c, shadow, -detail) : mix(c, lit, detail * 0.8f);
            put(rgb, x, y, c);
        }
    return rgb;
}

// Sand: warm drifts, wind ripples across the picture that bend with the drifts, fine grain.
std::vector<unsigned char> sand() {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(ground) * ground * 3);
    const Colour low{0.74f, 0.60f, 0.40f}, high{0.90f, 0.79f, 0.57f};
    constexpr float waves_x = 3.0f, waves_y = 22.0f;  // whole ripples across the picture
    for (int y = 0; y < ground; ++y)
        for (int x = 0; x < ground; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float drift = fractal(fx, fy, 2, 3, 83u);
            const float bend = fractal(fx, fy, 4, 2, 89u) * tau * 2.0f;
            const float phase = tau * (waves_x * fx + waves_y * fy) / static_cast<float>(ground) + bend;
            // Ripples rise gently on the windward side and drop steeply on the lee.
            const float ripple = std::pow(0.5f + 0.5f * std::sin(phase), 3.0f);
            const float grain = value_noise(fx, fy, 128, 97u);
            Colour c = mix(low, high, smooth(drift * 1.4f - 0.2f));
            const float shade = (0.9f + 0.16f * ripple) * (0.96f + 0.06f * grain);
            put(rgb, x, y, {c[0] * shade, c[1] * shade, c[2] * shade});
        }
    return rgb;
}

// Snow: soft drifts in bluish shade, wind-packed streaks and a sparkle of lit crystals.
std::vector<unsigned char> snow() {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(ground) * ground * 3);
    const Colour shade{0.52f, 0.58f, 0.70f}, lit{0.75f, 0.78f, 0.83f};
    for (int y = 0; y < ground; ++y)
        for (int x = 0; x < ground; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float drift = fractal(fx, fy, 2, 4, 103u);
            const float streak = value_noise(fx, fy, 4, 32, 107u);
            const float grain = value_noise(fx, fy, 128, 109u);
            const float sparkle = lattice(x, y, ground, ground, 113u) > 0.985f ? 0.1f : 0.0f;
            Colour c = mix(shade, lit, smooth(drift * 1.5f - 0.15f));
            const float bright = (0.92f + 0.1f * streak) * (0.97f + 0.03f * grain) + sparkle;
            put(rgb, x, y, {c[0] * bright, c[1] * bright, c[2] * bright});
        }
    return rgb;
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
    if (!write_rgb(out / "water.png", side, water)) return 1;
    if (!write_rgb(out / "ground_grass.png", ground, grass()) || !write_rgb(out / "ground_sand.png", ground, sand()) ||
        !write_rgb(out / "ground_snow.png", ground, snow()))
        return 1;
    return 0;
}
