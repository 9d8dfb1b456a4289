#include "app/app_icon.h"

#include <algorithm>
#include <cmath>

namespace rb {

namespace {

constexpr int samples = 4;  // per side of a pixel, for smooth edges

struct Rgba {
    float r, g, b, a;
};

Rgba mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Signed distance to a box with rounded corners, all in units of the icon's side: negative inside.
float rounded_box(float x, float y, float cx, float cy, float half_w, float half_h, float radius) {
    const float qx = std::abs(x - cx) - half_w + radius, qy = std::abs(y - cy) - half_h + radius;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// The picture at one point of the unit square (y down).
Rgba paint(float x, float y) {
    // The freedesktop icon grid leaves a margin of 1/16 around the square.
    if (rounded_box(x, y, 0.5f, 0.5f, 0.4375f, 0.4375f, 0.16f) > 0.0f) return {0, 0, 0, 0};
    constexpr float horizon = 0.56f;
    Rgba c;
    if (y < horizon) {
        // Sky: deep blue overhead to a warm glow at the horizon, and the sun sitting on it.
        const float t = std::clamp((y - 0.06f) / (horizon - 0.06f), 0.0f, 1.0f);
        c = mix({0.13f, 0.27f, 0.55f, 1}, {0.98f, 0.62f, 0.32f, 1}, t * t);
        if (std::hypot(x - 0.70f, y - 0.47f) < 0.12f) c = {1.0f, 0.88f, 0.45f, 1};
    } else {
        const float t = (y - horizon) / (1.0f - horizon);
        c = mix({0.30f, 0.55f, 0.25f, 1}, {0.18f, 0.42f, 0.16f, 1}, t);
        // The road narrows to a point on the horizon; its half width grows with the distance below it.
        const float half = 0.02f + 0.9f * (y - horizon);
        const float across = std::abs(x - 0.5f);
        if (across < half) {
            c = {0.25f, 0.25f, 0.28f, 1};
            if (across > half * 0.88f) c = {0.92f, 0.92f, 0.92f, 1};
            // Dashes of the middle line, longer as they come nearer.
            const float depth = std::log(y - horizon + 0.02f);
            if (across < half * 0.06f && std::fmod(depth * 3.0f + 20.0f, 1.0f) < 0.5f) c = {0.98f, 0.85f, 0.25f, 1};
        }
    }
    // The car, seen from behind: body, cabin with its rear window, tail lights and wheels.
    if (rounded_box(x, y, 0.38f, 0.86f, 0.035f, 0.045f, 0.015f) < 0 || rounded_box(x, y, 0.62f, 0.86f, 0.035f, 0.045f, 0.015f) < 0)
        c = {0.08f, 0.08f, 0.09f, 1};
    if (rounded_box(x, y, 0.5f, 0.70f, 0.12f, 0.07f, 0.05f) < 0) {
        c = {0.62f, 0.08f, 0.10f, 1};
        if (rounded_box(x, y, 0.5f, 0.69f, 0.09f, 0.045f, 0.03f) < 0) c = {0.55f, 0.75f, 0.90f, 1};
    }
    if (rounded_box(x, y, 0.5f, 0.80f, 0.17f, 0.06f, 0.035f) < 0) {
        c = {0.85f, 0.14f, 0.14f, 1};
        if (rounded_box(x, y, 0.385f, 0.785f, 0.03f, 0.018f, 0.008f) < 0 || rounded_box(x, y, 0.615f, 0.785f, 0.03f, 0.018f, 0.008f) < 0)
            c = {1.0f, 0.82f, 0.30f, 1};
    }
    return c;
}

}  // namespace

std::vector<std::uint8_t> AppIcon::draw(int size) {
    size = std::clamp(size, 1, 1024);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            // Colours are summed weighted by their cover, then divided by it: edges blend
            // towards the picture, never towards the transparent black around it.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const Rgba c = paint((px + (sx + 0.5f) / samples) / size, (py + (sy + 0.5f) / samples) / size);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(py) * static_cast<std::size_t>(size) + static_cast<std::size_t>(px)) * 4];
            auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            out[0] = a > 0 ? byte(r / a) : 0;
            out[1] = a > 0 ? byte(g / a) : 0;
            out[2] = a > 0 ? byte(b / a) : 0;
            out[3] = byte(a / (samples * samples));
        }
    return pixels;
}

}  // namespace rb
