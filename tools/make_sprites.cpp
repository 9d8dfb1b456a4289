// Writes the main menu's promotion cards into OUT (normally scenes/sprites): promo_pebble.png (a
// cairn of pebbles), promo_lumen.png (a glowing bulb), promo_cinder.png (a flame) and
// promo_quartz.png (a crystal cluster), 400 x 240 RGBA each: twice the card's 200 x 120 on the
// reference screen, so they stay sharp in larger windows. Also the HUD's pictures, drawn in
// their own colours: hud_coin.png (the coin before every cash count, 80 x 80), and the parking
// sign whose fill shows a parking hold's progress, hud_parking.png (240 x 240) with its outline
// alone, hud_parking_frame.png, laid over it so the empty part still shows the sign.
//
// The menu tints each card with its product's colour, so the pictures are nearly grey: a card
// face a little below white, the icon's lights at full white and its outline dark, which keeps
// the icon standing out in every tint. The card's "More games" tag covers the top quarter and its
// name the bottom third, so the icon fits in the band between them. Corners are rounded as the
// window rounds a plain card.
//   make_sprites OUT

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <stb_image_write.h>

namespace {

constexpr int width = 400, height = 240;
constexpr int samples = 4;  // per side of a pixel, for smooth edges
constexpr float corner = 0.12f * height;
constexpr float pi = 3.14159265f;
// The icon's band between the tag (top 30 of 120) and the name (from 84 of 120), and its middle.
constexpr float band_top = 60.0f, band_bottom = 168.0f;
constexpr float mid_x = width * 0.5f, mid_y = (band_top + band_bottom) * 0.5f;

struct Vec {
    float x, y;
};

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
float length(Vec a) { return std::sqrt(dot(a, a)); }

struct Rgba {
    float r, g, b, a;
};

Rgba grey(float v, float a = 1.0f) { return {v, v, v, a}; }
Rgba scaled(const Rgba& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// `top` laid over `under`.
Rgba over(const Rgba& top, const Rgba& under) {
    const float a = top.a + under.a * (1.0f - top.a);
    if (a <= 0.0f) return {0, 0, 0, 0};
    auto channel = [&](float t, float u) { return (t * top.a + u * under.a * (1.0f - top.a)) / a; };
    return {channel(top.r, under.r), channel(top.g, under.g), channel(top.b, under.b), a};
}

// Signed distances [px]: negative inside.
float circle(Vec p, Vec centre, float radius) { return length(p - centre) - radius; }

float ellipse(Vec p, Vec centre, float rx, float ry) {
    const Vec q{(p.x - centre.x) / rx, (p.y - centre.y) / ry};
    return (length(q) - 1.0f) * std::min(rx, ry);
}

float rounded_box(Vec p, Vec centre, float half_w, float half_h, float radius) {
    const float qx = std::abs(p.x - centre.x) - half_w + radius, qy = std::abs(p.y - centre.y) - half_h + radius;
    return length({std::max(qx, 0.0f), std::max(qy, 0.0f)}) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float segment(Vec p, Vec a, Vec b, float radius) {
    const Vec pa = p - a, ba = b - a;
    const float t = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
    return length({pa.x - ba.x * t, pa.y - ba.y * t}) - radius;
}

// A convex polygon with its corners in clockwise order on screen (y down); exact inside.
template <std::size_t N>
float polygon(Vec p, const std::array<Vec, N>& corners) {
    float d = -1e9f;
    for (std::size_t i = 0; i < N; ++i) {
        const Vec a = corners[i], b = corners[(i + 1) % N];
        const Vec edge = b - a;
        const float len = length(edge);
        // The outward normal of a clockwise edge, y pointing down.
        d = std::max(d, ((p.x - a.x) * -edge.y + (p.y - a.y) * edge.x) / -len);
    }
    return d;
}

// Light on a dome over an ellipse: 0 on the shadowed rim, 1 where it faces the light (up left).
float dome_light(Vec p, Vec centre, float rx, float ry) {
    const float qx = (p.x - centre.x) / rx, qy = (p.y - centre.y) / ry;
    const float z = std::sqrt(std::max(0.0f, 1.0f - qx * qx - qy * qy));
    return std::clamp(-0.45f * qx - 0.6f * qy + 0.66f * z, 0.0f, 1.0f);
}

// Paints a shape: its fill, then a dark rim `rim` pixels wide just inside its edge.
void shape(Rgba& c, float d, const Rgba& fill, float rim = 3.0f) {
    if (d >= 0.0f) return;
    c = over(d > -rim ? grey(0.16f) : fill, c);
}

// The card face under every icon: a soft top-to-bottom shade and a thin darker edge.
Rgba card(Vec p) {
    const float d = rounded_box(p, {mid_x, height * 0.5f}, width * 0.5f, height * 0.5f, corner);
    if (d >= 0.0f) return {0, 0, 0, 0};
    const float face = 0.86f - 0.1f * p.y / height;
    return d > -3.0f ? grey(0.62f) : grey(face);
}

Rgba pebbles(Vec p) {
    Rgba c = card(p);
    const float ground = band_bottom - 6.0f;
    c = over(ellipse(p, {mid_x, ground}, 74, 8) < 0 ? grey(0.0f, 0.22f) : grey(0, 0), c);
    struct Stone {
        Vec centre;
        float rx, ry;
    };
    // Bottom to top: each rests on the one below.
    const std::array<Stone, 3> stones{{{{mid_x - 4, ground - 20}, 62, 22}, {{mid_x + 6, ground - 56}, 46, 17}, {{mid_x - 2, ground - 84}, 30, 13}}};
    for (const Stone& s : stones) {
        const float light = dome_light(p, s.centre, s.rx, s.ry);
        shape(c, ellipse(p, s.centre, s.rx, s.ry), scaled({1.0f, 0.97f, 0.92f, 1}, std::min(1.0f, 0.6f + 0.55f * light)));
    }
    return c;
}

Rgba lumen(Vec p) {
    Rgba c = card(p);
    const Vec glass{mid_x, mid_y - 10};
    constexpr float r = 26.0f;
    // The glow: light falling off around the bulb.
    const float glow = std::clamp(1.0f - (length(p - glass) - r) / 36.0f, 0.0f, 1.0f);
    c = over(grey(1.0f, 0.55f * glow * glow), c);
    for (int i = 0; i < 7; ++i) {
        const float angle = pi * (1.1f + 0.8f * static_cast<float>(i) / 6.0f);
        const Vec dir{std::cos(angle), std::sin(angle)};
        const Vec from{glass.x + dir.x * (r + 8), glass.y + dir.y * (r + 8)}, to{glass.x + dir.x * (r + 19), glass.y + dir.y * (r + 19)};
        shape(c, segment(p, from, to, 4.0f), grey(1.0f), 2.0f);
    }
    // Screw base: bands of grey under the neck.
    const float base_top = glass.y + r + 4;
    shape(c, rounded_box(p, {mid_x, base_top + 11}, 13, 12, 4), grey(std::fmod(p.y - base_top, 10.0f) < 5.0f ? 0.42f : 0.6f));
    shape(c, polygon<4>(p, {{{mid_x - 17, glass.y + 14}, {mid_x + 17, glass.y + 14}, {mid_x + 12, base_top + 2}, {mid_x - 12, base_top + 2}}}),
          grey(0.97f));
    const float light = dome_light(p, glass, r, r);
    shape(c, circle(p, glass, r), {1.0f, 1.0f, 0.9f + 0.1f * light, 1.0f});
    // A highlight on the glass and the glowing filament.
    shape(c, ellipse(p, {glass.x - 10, glass.y - 10}, 5, 8), grey(1.0f), 0.0f);
    shape(c, segment(p, {mid_x - 8, glass.y + 5}, {mid_x, glass.y - 5}, 2.5f), grey(0.35f), 0.0f);
    shape(c, segment(p, {mid_x, glass.y - 5}, {mid_x + 8, glass.y + 5}, 2.5f), grey(0.35f), 0.0f);
    return c;
}

// A teardrop: a round belly at `centre` narrowing to a point `rise` pixels above, leaning right.
float flame_shape(Vec p, Vec centre, float radius, float rise) {
    const float up = std::clamp((centre.y - p.y) / rise, 0.0f, 1.0f);
    const Vec q{p.x - up * up * radius * 0.45f - std::sin(up * pi * 2.0f) * radius * 0.08f, p.y};
    const Vec tip{centre.x, centre.y - rise};
    const float spread = std::asin(radius / rise);
    const Vec left{centre.x - radius * std::cos(spread), centre.y - radius * std::sin(spread)};
    const Vec right{centre.x + radius * std::cos(spread), centre.y - radius * std::sin(spread)};
    return std::min(circle(q, centre, radius), polygon<3>(q, {{tip, right, left}}));
}

Rgba cinder(Vec p) {
    Rgba c = card(p);
    const Vec belly{mid_x - 6, band_bottom - 30};
    // Embers under the flame.
    shape(c, ellipse(p, {mid_x - 34, band_bottom - 8}, 20, 7), grey(0.4f), 2.0f);
    shape(c, ellipse(p, {mid_x + 26, band_bottom - 8}, 24, 7), grey(0.5f), 2.0f);
    shape(c, flame_shape(p, belly, 32, 88), {0.92f, 0.55f, 0.3f, 1.0f}, 3.5f);
    shape(c, flame_shape(p, {belly.x + 2, belly.y + 8}, 19, 54), {1.0f, 0.9f, 0.6f, 1.0f}, 0.0f);
    shape(c, flame_shape(p, {belly.x + 2, belly.y + 12}, 10, 28), grey(1.0f), 0.0f);
    return c;
}

// A six-sided prism seen from the side, `half` wide, from `base` up to its point at `top`, turned
// by `lean` radians about its base; its left face lit, its right in shade.
void crystal(Rgba& c, Vec p, Vec base, float half, float top, float lean) {
    const float s = std::sin(lean), k = std::cos(lean);
    const Vec q{base.x + (p.x - base.x) * k + (p.y - base.y) * s, base.y - (p.x - base.x) * s + (p.y - base.y) * k};
    const float shoulder = top + half * 1.3f;
    const float d = polygon<5>(q, {{{base.x - half, base.y}, {base.x - half, shoulder}, {base.x, top}, {base.x + half, shoulder}, {base.x + half, base.y}}});
    const float face = q.x < base.x - half * 0.3f ? 1.0f : q.x < base.x + half * 0.35f ? 0.82f : 0.6f;
    shape(c, d, {face, face * 0.97f, 1.0f, 1.0f});
    // The edges between the faces.
    if (d < -3.0f && (std::abs(q.x - (base.x - half * 0.3f)) < 1.2f || std::abs(q.x - (base.x + half * 0.35f)) < 1.2f))
        c = over(grey(0.3f, 0.8f), c);
}

Rgba quartz(Vec p) {
    Rgba c = card(p);
    const float base = band_bottom - 4.0f;
    c = over(ellipse(p, {mid_x, base}, 70, 8) < 0 ? grey(0.0f, 0.22f) : grey(0, 0), c);
    crystal(c, p, {mid_x - 34, base}, 15, base - 62, -0.45f);
    crystal(c, p, {mid_x + 36, base}, 14, base - 56, 0.42f);
    crystal(c, p, {mid_x, base}, 20, band_top - 4.0f, 0.05f);
    return c;
}

// A gold coin, lit from the top left, with a raised rim and a star struck in the middle.
Rgba coin(Vec p) {
    const Vec centre{40, 40};
    Rgba c{0, 0, 0, 0};
    const float light = dome_light(p, centre, 36, 36);
    shape(c, circle(p, centre, 36), {0.98f * (0.75f + 0.25f * light), 0.78f * (0.75f + 0.25f * light), 0.2f, 1.0f}, 3.0f);
    shape(c, circle(p, centre, 26), {0.93f, 0.68f, 0.12f, 1.0f}, 2.0f);
    std::array<Vec, 10> star{};
    for (std::size_t i = 0; i < star.size(); ++i) {
        const float angle = -pi / 2 + pi * static_cast<float>(i) / 5.0f;
        const float r = i % 2 == 0 ? 17.0f : 7.5f;
        star[i] = {centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)};
    }
    // A star is no convex polygon: inside when inside any of its five points' triangles.
    float d = 1e9f;
    for (std::size_t i = 0; i < 10; i += 2)
        d = std::min(d, polygon<3>(p, {{star[(i + 9) % 10], star[i], star[(i + 1) % 10]}}));
    d = std::min(d, circle(p, centre, 7.0f));
    if (d < 0) c = over({1.0f, 0.93f, 0.55f, 1.0f}, c);
    return c;
}

constexpr float sign_size = 240.0f;

// The letter P of the parking sign: its stem and its bowl, as signed distances.
float letter_p(Vec p) {
    const float stem = rounded_box(p, {92, 120}, 16, 72, 4);
    const float bowl_outer = rounded_box(p, {122, 92}, 46, 44, 42);
    const float bowl_inner = rounded_box(p, {118, 92}, 18, 16, 14);
    const float bowl = std::max(bowl_outer, -bowl_inner);
    return std::min(stem, std::max(bowl, 76.0f - p.x));
}

// A blue road sign with a white edge and a white P.
Rgba parking(Vec p) {
    Rgba c{0, 0, 0, 0};
    const Vec mid{sign_size / 2, sign_size / 2};
    const float edge = rounded_box(p, mid, 116, 116, 28);
    if (edge >= 0) return c;
    c = edge > -12 ? Rgba{1, 1, 1, 1} : Rgba{0.1f, 0.35f, 0.8f, 1};
    if (letter_p(p) < 0) c = {1, 1, 1, 1};
    return c;
}

// The sign's white parts alone, faint: the shape of the sign where it has not filled yet.
Rgba parking_frame(Vec p) {
    const Vec mid{sign_size / 2, sign_size / 2};
    const float edge = rounded_box(p, mid, 116, 116, 28);
    if (edge >= 0) return {0, 0, 0, 0};
    if (edge > -12 || letter_p(p) < 0) return grey(1.0f, 0.55f);
    return grey(0.0f, 0.25f);
}

bool write(const std::filesystem::path& file, const std::function<Rgba(Vec)>& paint, int w = width, int h = height) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Average the supersamples with their colours weighted by coverage.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const Rgba c = paint({static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / samples,
                                          static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / samples});
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            unsigned char* px = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
            const float n = static_cast<float>(samples * samples);
            auto byte = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            px[0] = byte(a > 0 ? r / a : 0);
            px[1] = byte(a > 0 ? g / a : 0);
            px[2] = byte(a > 0 ? b / a : 0);
            px[3] = byte(a / n);
        }
    if (stbi_write_png(file.string().c_str(), w, h, 4, rgba.data(), w * 4)) return true;
    std::fprintf(stderr, "make_sprites: cannot write %s\n", file.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sprites OUT\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    if (!write(out / "promo_pebble.png", pebbles) || !write(out / "promo_lumen.png", lumen) || !write(out / "promo_cinder.png", cinder) ||
        !write(out / "promo_quartz.png", quartz) || !write(out / "hud_coin.png", coin, 80, 80) ||
        !write(out / "hud_parking.png", parking, 240, 240) || !write(out / "hud_parking_frame.png", parking_frame, 240, 240))
        return 1;
    return 0;
}
