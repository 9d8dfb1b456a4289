// Writes the game's models (scenes/models/*.obj) and their one shared palette (palette.mtl) from
// code: every model is put together from a few parametric pieces (bevelled boxes, cylinders,
// cones, prism roofs, wheels), each piece in one palette colour, so a whole vehicle is one mesh
// of flat-shaded faces drawn at once. The same program always writes the same bytes.
// Usage: make_models OUTPUT_FOLDER

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "exact_sine.h"

namespace {

using tools::pi;
using tools::sine;
using tools::cosine;

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The palette: every model's faces take one of these diffuse colours.
struct Colour {
    const char* name;
    double r, g, b;
};
constexpr Colour palette[] = {
    {"red", 0.80, 0.12, 0.10},       {"blue", 0.12, 0.30, 0.72},     {"yellow", 0.95, 0.75, 0.10},
    {"white", 0.90, 0.90, 0.88},     {"black", 0.10, 0.10, 0.12},    {"green", 0.16, 0.50, 0.22},
    {"orange", 0.92, 0.45, 0.08},    {"silver", 0.68, 0.70, 0.72},   {"teal", 0.10, 0.55, 0.55},
    {"olive", 0.38, 0.42, 0.18},     {"maroon", 0.45, 0.06, 0.10},   {"navy", 0.08, 0.12, 0.35},
    {"glass", 0.16, 0.22, 0.30},     {"tyre", 0.07, 0.07, 0.08},     {"rim", 0.74, 0.76, 0.78},
    {"headlight", 1.00, 0.95, 0.72}, {"taillight", 0.85, 0.05, 0.05}, {"bumper", 0.22, 0.22, 0.24},
    {"siren_red", 1.00, 0.10, 0.10}, {"siren_blue", 0.10, 0.25, 1.00}, {"chrome", 0.85, 0.86, 0.88},
    {"concrete", 0.62, 0.61, 0.58},  {"brick", 0.62, 0.32, 0.24},    {"sandstone", 0.80, 0.68, 0.48},
    {"plaster", 0.86, 0.82, 0.72},   {"window", 0.30, 0.45, 0.60},   {"window_lit", 0.95, 0.85, 0.55},
    {"roof_grey", 0.36, 0.37, 0.40}, {"snow", 0.94, 0.96, 1.00},
    {"door", 0.35, 0.22, 0.14},      {"trunk", 0.40, 0.27, 0.16},    {"leaf", 0.24, 0.52, 0.20},
    {"wood", 0.55, 0.38, 0.22},
    {"kerb_red", 0.78, 0.16, 0.14},  {"kerb_white", 0.92, 0.92, 0.90}, {"marking", 0.95, 0.95, 0.92},
    {"cargo_grey", 0.55, 0.58, 0.56}, {"flag", 0.95, 0.42, 0.08}, {"crate", 0.74, 0.54, 0.32},
    {"metal_dark", 0.30, 0.31, 0.33},
};

struct Tri {
    V3 a, b, c;
    std::string colour;
};

class Model {
public:
    // One triangle, turned so that its face looks away from `inside` (a point inside the
    // piece it belongs to: every piece is convex).
    void tri(V3 a, V3 b, V3 c, V3 inside, const std::string& colour) {
        const V3 n = cross(b - a, c - a);
        if (dot(n, n) < 1e-14) return;
        const V3 centre = (a + b + c) * (1.0 / 3.0);
        if (dot(n, centre - inside) < 0) std::swap(b, c);
        tris_.push_back({a, b, c, colour});
    }
    void quad(V3 a, V3 b, V3 c, V3 d, V3 inside, const std::string& colour) {
        tri(a, b, c, inside, colour);
        tri(a, c, d, inside, colour);
    }
    std::size_t triangles() const { return tris_.size(); }
    const std::vector<Tri>& tris() const { return tris_; }

private:
    std::vector<Tri> tris_;
};

// A box `size` across centred at `c` with its edges cut at 45 degrees by `bevel`; the top may be
// narrower (`top_x`, `top_z` times the bottom) and set back along z by `top_shift` (cabins,
// windscreens). 44 triangles.
struct BoxShape {
    double top_x = 1, top_z = 1, top_shift = 0;
};
void bevel_box(Model& m, V3 c, V3 size, double bevel, const std::string& colour, BoxShape shape = {}) {
    const V3 h = size * 0.5;
    const double b = std::min({bevel, h.x * 0.9, h.y * 0.9, h.z * 0.9});
    // The corner (sx, sy, sz) split in three: the point of the face across axis `axis`.
    auto point = [&](int sx, int sy, int sz, int axis) {
        V3 p{sx * (h.x - (axis == 0 ? 0 : b)), sy * (h.y - (axis == 1 ? 0 : b)), sz * (h.z - (axis == 2 ? 0 : b))};
        const double t = (p.y + h.y) / (2 * h.y);  // 0 at the bottom, 1 at the top
        p.x *= 1 + (shape.top_x - 1) * t;
        p.z = p.z * (1 + (shape.top_z - 1) * t) + shape.top_shift * t;
        return c + p;
    };
    const V3 inside = c + V3{0, 0, shape.top_shift * 0.5};
    for (int s : {-1, 1}) {
        m.quad(point(s, -1, -1, 0), point(s, 1, -1, 0), point(s, 1, 1, 0), point(s, -1, 1, 0), inside, colour);
        m.quad(point(-1, s, -1, 1), point(1, s, -1, 1), point(1, s, 1, 1), point(-1, s, 1, 1), inside, colour);
        m.quad(point(-1, -1, s, 2), point(1, -1, s, 2), point(1, 1, s, 2), point(-1, 1, s, 2), inside, colour);
    }
    for (int s : {-1, 1})
        for (int t : {-1, 1}) {
            m.quad(point(s, t, -1, 0), point(s, t, 1, 0), point(s, t, 1, 1), point(s, t, -1, 1), inside, colour);  // along z
            m.quad(point(s, -1, t, 0), point(s, 1, t, 0), point(s, 1, t, 2), point(s, -1, t, 2), inside, colour);  // along y
            m.quad(point(-1, s, t, 1), point(1, s, t, 1), point(1, s, t, 2), point(-1, s, t, 2), inside, colour);  // along x
        }
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            for (int sz : {-1, 1}) m.tri(point(sx, sy, sz, 0), point(sx, sy, sz, 1), point(sx, sy, sz, 2), inside, colour);
}

void box(Model& m, V3 c, V3 size, const std::string& colour) { bevel_box(m, c, size, 0, colour); }

// A flat panel (a window, a door) just off a wall: `c` on the wall, facing along `out` (a unit
// axis), `w` wide and `h` tall, `lift` off it (a panel on a panel stands further out). Two
// triangles.
void panel(Model& m, V3 c, V3 out, double w, double h, const std::string& colour, double lift = 0.004) {
    const V3 up{0, 1, 0};
    const V3 side = cross(up, out) * (w * 0.5);
    const V3 p = c + out * lift, v = up * (h * 0.5);
    m.quad(p - side - v, p + side - v, p + side + v, p - side + v, p - out, colour);
}

// A prism of `segments` sides about the axis `axis` (0 x, 1 y, 2 z) through `c`, `length` long;
// `radius_end` (negative: the same) narrows the far end for cones and tapered trunks.
void cylinder(Model& m, V3 c, int axis, double radius, double length, int segments, const std::string& colour,
              double radius_end = -1, double turn = 0) {
    if (radius_end < 0) radius_end = radius;
    auto at = [&](double r, double along, int k) {
        const double a = 2 * pi * k / segments + turn;
        const double u = r * cosine(a), v = r * sine(a);
        if (axis == 0) return c + V3{along, u, v};
        if (axis == 1) return c + V3{u, along, v};
        return c + V3{u, v, along};
    };
    const double l = length * 0.5;
    for (int k = 0; k < segments; ++k) {
        if (radius_end > 0) m.quad(at(radius, -l, k), at(radius, -l, k + 1), at(radius_end, l, k + 1), at(radius_end, l, k), c, colour);
        else m.tri(at(radius, -l, k), at(radius, -l, k + 1), at(0, l, 0), c, colour);
    }
    for (int k = 1; k + 1 < segments; ++k) {
        m.tri(at(radius, -l, 0), at(radius, -l, k), at(radius, -l, k + 1), c, colour);
        if (radius_end > 0) m.tri(at(radius_end, l, 0), at(radius_end, l, k), at(radius_end, l, k + 1), c, colour);
    }
}

// A gabled roof over a `size` footprint (x by z) from `base` up by `size.y`, its ridge along x
// or along z.
void gable(Model& m, V3 base, V3 size, const std::string& colour, bool along_x) {
    const V3 h = size * 0.5;
    const V3 inside = base + V3{0, size.y * 0.3, 0};
    V3 corner[4] = {base + V3{-h.x, 0, -h.z}, base + V3{h.x, 0, -h.z}, base + V3{h.x, 0, h.z}, base + V3{-h.x, 0, h.z}};
    V3 r0 = along_x ? base + V3{-h.x, size.y, 0} : base + V3{0, size.y, -h.z};
    V3 r1 = along_x ? base + V3{h.x, size.y, 0} : base + V3{0, size.y, h.z};
    if (along_x) {
        m.quad(corner[0], corner[1], r1, r0, inside, colour);
        m.quad(corner[3], corner[2], r1, r0, inside, colour);
        m.tri(corner[0], corner[3], r0, inside, colour);
        m.tri(corner[1], corner[2], r1, inside, colour);
    } else {
        m.quad(corner[0], corner[3], r1, r0, inside, colour);
        m.quad(corner[1], corner[2], r1, r0, inside, colour);
        m.tri(corner[0], corner[1], r0, inside, colour);
        m.tri(corner[3], corner[2], r1, inside, colour);
    }
    m.quad(corner[0], corner[1], corner[2], corner[3], inside, colour);
}

// A wheel turning about x through the origin: the tyre, the rim standing proud of it and a hub.
void wheel(Model& m, double radius, double width) {
    cylinder(m, {}, 0, radius, width, 12, "tyre");
    cylinder(m, {}, 0, radius * 0.62, width + 0.03, 8, "rim", -1, pi / 8);
    cylinder(m, {}, 0, radius * 0.2, width + 0.07, 6, "chrome");
}

// ---- vehicles ----
// Every body stands on the ground plane of its vehicle entity (y = 0 under the wheels at rest),
// faces +z and is centred on x; the wheels are models of their own.
struct Car {
    const char* file;
    std::string paint;
    double width, length;
    double floor, body_top;   // the lower body's bottom and top
    double cabin_top;         // the roof's top
    double cabin_length, cabin_shift, cabin_taper;
    double bevel;
};

void lights_and_bumpers(Model& m, const Car& c) {
    const double hz = c.length * 0.5, hx = c.width * 0.5;
    const double light_y = c.body_top - 0.14;
    for (int s : {-1, 1}) {
        box(m, {s * (hx - 0.25), light_y, hz + 0.005}, {0.34, 0.12, 0.04}, "headlight");
        box(m, {s * (hx - 0.22), light_y, -hz - 0.005}, {0.28, 0.12, 0.04}, "taillight");
    }
    bevel_box(m, {0, c.floor + 0.1, hz + 0.02}, {c.width + 0.04, 0.2, 0.16}, 0.05, "bumper");
    bevel_box(m, {0, c.floor + 0.1, -hz - 0.02}, {c.width + 0.04, 0.2, 0.16}, 0.05, "bumper");
}

void cabin(Model& m, const Car& c, double length, double shift) {
    const double height = c.cabin_top - c.body_top;
    // Glass all round under a roof of the paint.
    bevel_box(m, {0, c.body_top + height * 0.45, shift}, {c.width - 0.16, height * 0.9, length}, 0.06, "glass",
              {0.86, c.cabin_taper, 0});
    bevel_box(m, {0, c.cabin_top - height * 0.06, shift}, {(c.width - 0.16) * 0.88, height * 0.12, length * c.cabin_taper + 0.04},
              0.04, c.paint);
    // Pillars between the windows.
    for (int s : {-1, 1})
        box(m, {s * (c.width - 0.16) * 0.465, c.body_top + height * 0.45, shift}, {0.05, height * 0.88, 0.08}, c.paint);
}

Model car_body(const Car& c) {
    Model m;
    bevel_box(m, {0, (c.floor + c.body_top) * 0.5, 0}, {c.width, c.body_top - c.floor, c.length}, c.bevel, c.paint);
    cabin(m, c, c.cabin_length, c.cabin_shift);
    lights_and_bumpers(m, c);
    return m;
}

// ---- models of the other kinds ----

// The flyer about its entity: the fuselage 5 m long, the cockpit, the wings, the tail; its
// propeller is a model of its own.
Model flyer() {
    Model m;
    bevel_box(m, {0, 0, 0}, {1.0, 0.9, 5.0}, 0.18, "yellow", {0.85, 0.9, -0.05});
    bevel_box(m, {0, 0.55, 0.8}, {0.7, 0.4, 1.3}, 0.1, "glass", {0.8, 0.6, -0.1});
    bevel_box(m, {0, -0.05, 0.4}, {7.0, 0.15, 1.4}, 0.05, "red", {1, 0.8, -0.1});
    bevel_box(m, {0, 0.1, -2.2}, {2.6, 0.12, 0.8}, 0.04, "red");
    bevel_box(m, {0, 0.75, -2.2}, {0.12, 1.3, 0.9}, 0.04, "red", {1, 0.6, -0.25});
    cylinder(m, {0, 0, 2.52}, 2, 0.16, 0.12, 6, "metal_dark");
    return m;
}

Model propeller() {
    Model m;
    bevel_box(m, {}, {1, 1, 1}, 0.2, "metal_dark");
    return m;
}

// The light aircraft about its entity (the parked ones and the one taxied): a body 2.6 m round
// from z -7 to 7, the wings at 2.2 m, the tail, fixed wheels; the propeller is its own model.
Model aircraft() {
    Model m;
    cylinder(m, {0, 2.0, 0.5}, 2, 1.3, 12.0, 10, "white", 0.5);
    cylinder(m, {0, 2.0, 7.0}, 2, 1.3, 1.0, 10, "white", 0.5);
    cylinder(m, {0, 2.0, 8.0}, 2, 0.25, 0.6, 6, "metal_dark");
    bevel_box(m, {0, 2.9, 5.0}, {1.6, 0.8, 2.2}, 0.15, "glass", {0.75, 0.6, -0.25});
    box(m, {0, 2.0, 0.5}, {2.66, 0.3, 10.0}, "blue");
    bevel_box(m, {0, 2.2, 0.3}, {19.0, 0.3, 3.0}, 0.08, "white", {1, 0.8, -0.2});
    for (int s : {-1, 1}) box(m, {s * 9.4, 2.2, 0.2}, {0.3, 0.34, 2.6}, "blue");
    bevel_box(m, {0, 3.8, -6.2}, {0.25, 2.6, 2.0}, 0.06, "blue", {1, 0.6, -0.5});
    bevel_box(m, {0, 2.6, -6.4}, {6.0, 0.2, 1.6}, 0.05, "white", {1, 0.8, 0});
    // The fixed gear.
    box(m, {0, 1.0, 5.0}, {0.12, 0.9, 0.12}, "metal_dark");
    cylinder(m, {0, 0.5, 5.0}, 0, 0.3, 0.22, 8, "tyre");
    for (int s : {-1, 1}) {
        box(m, {s * 2.0, 1.1, -1.0}, {1.0, 0.12, 0.12}, "metal_dark");
        cylinder(m, {s * 2.5, 0.5, -1.0}, 0, 0.45, 0.3, 10, "tyre");
        cylinder(m, {s * 2.5, 0.5, -1.0}, 0, 0.25, 0.34, 6, "rim");
    }
    return m;
}

// A bus 2.5 m wide and 10 m long with a row of windows down each side, standing at y = 0.
Model bus() {
    Model m;
    bevel_box(m, {0, 1.8, 0}, {2.5, 2.7, 10.0}, 0.12, "yellow");
    for (int s : {-1, 1}) {
        for (int k = 0; k < 6; ++k) panel(m, {s * 1.25, 2.3, -3.6 + k * 1.35}, {static_cast<double>(s), 0, 0}, 1.1, 0.8, "glass");
        panel(m, {s * 1.0, 1.0, 5.0}, {0, 0, 1}, 0.36, 0.14, "headlight");
        panel(m, {s * 1.0, 1.0, -5.0}, {0, 0, -1}, 0.3, 0.14, "taillight");
        for (int k : {-1, 1}) {
            cylinder(m, {s * 1.1, 0.45, k * 3.4}, 0, 0.45, 0.32, 12, "tyre");
            cylinder(m, {s * 1.1, 0.45, k * 3.4}, 0, 0.28, 0.36, 8, "rim");
        }
    }
    panel(m, {0, 2.3, 5.0}, {0, 0, 1}, 2.2, 1.1, "glass");
    panel(m, {1.25, 1.6, 3.8}, {1, 0, 0}, 1.0, 1.9, "glass");  // the door
    box(m, {0, 1.55, 0}, {2.52, 0.12, 10.02}, "black");        // the stripe under the windows
    bevel_box(m, {0, 0.6, 5.02}, {2.55, 0.25, 0.2}, 0.05, "bumper");
    bevel_box(m, {0, 0.6, -5.02}, {2.55, 0.25, 0.2}, 0.05, "bumper");
    return m;
}

// The fork lift's body about its entity: the frame, the counterweight, the seat under a cage of
// posts and a roof, the mast the forks ride up (the forks move, and are their own boxes).
Model forklift() {
    Model m;
    bevel_box(m, {0, 0.95, 0}, {1.4, 0.9, 2.4}, 0.12, "orange");
    bevel_box(m, {0, 1.05, -1.3}, {1.45, 0.9, 0.35}, 0.1, "metal_dark");
    bevel_box(m, {0, 1.6, -0.35}, {0.6, 0.35, 0.6}, 0.08, "black");
    for (int sx : {-1, 1})
        for (double z : {0.5, -0.9}) box(m, {sx * 0.62, 2.05, z}, {0.08, 1.3, 0.08}, "metal_dark");
    bevel_box(m, {0, 2.72, -0.2}, {1.38, 0.06, 1.55}, 0.02, "orange");
    for (int s : {-1, 1}) box(m, {s * 0.5, 1.55, 1.32}, {0.12, 2.5, 0.12}, "silver");
    box(m, {0, 2.78, 1.32}, {1.12, 0.1, 0.12}, "silver");
    for (int s : {-1, 1}) box(m, {s * 0.4, 1.25, 1.205}, {0.26, 0.12, 0.02}, "headlight");
    return m;
}

// The cargo aircraft's outside about its entity: the nose ahead of the hold with the cockpit,
// the wings over the hold with four engines, the tail. The hold (floor, walls, bulkhead, roof,
// ramp) stays the scene's own boxes, which vehicles drive on.
Model cargo_plane() {
    Model m;
    cylinder(m, {0, 2.3, 9.4}, 2, 2.9, 8.0, 12, "cargo_grey", 1.2, pi / 12);
    bevel_box(m, {0, 3.6, 10.2}, {2.6, 0.8, 2.0}, 0.2, "glass", {0.8, 0.5, -0.4});
    bevel_box(m, {0, 4.1, 2.0}, {34.0, 0.3, 4.5}, 0.1, "cargo_grey", {1, 0.8, -0.4});
    for (int s : {-1, 1}) {
        cylinder(m, {s * 7.0, 3.4, 3.0}, 2, 0.7, 3.0, 8, "metal_dark", 0.6);
        cylinder(m, {s * 12.0, 3.4, 2.6}, 2, 0.6, 2.6, 8, "metal_dark", 0.5);
        box(m, {s * 16.9, 4.1, 1.9}, {0.3, 0.34, 3.4}, "navy");
    }
    bevel_box(m, {0, 4.6, -4.0}, {5.0, 1.0, 4.0}, 0.15, "cargo_grey");
    bevel_box(m, {0, 7.2, -5.0}, {0.35, 4.5, 3.0}, 0.08, "cargo_grey", {1, 0.6, -1.0});
    box(m, {0, 8.2, -5.35}, {0.38, 0.6, 2.4}, "navy");
    bevel_box(m, {0, 5.2, -5.2}, {12.0, 0.25, 2.4}, 0.06, "cargo_grey", {1, 0.7, 0});
    return m;
}

// ---- buildings and the rest of the scenery: unit footprints the scenes scale ----

// A block 1 x 1 x 1 (base at y = -0.5, as the box it replaces): walls, rows of windows on every
// side, a flat roof with a parapet. `floors` rows of `columns` windows per side.
Model block(const std::string& wall, int floors, int columns, const std::string& window) {
    Model m;
    box(m, {0, 0, 0}, {1, 1, 1}, wall);
    const double fh = 1.0 / (floors + 0.6);
    for (int f = 0; f < floors; ++f)
        for (int k = 0; k < columns; ++k) {
            const double y = -0.5 + fh * (f + 0.75);
            const double u = -0.5 + (k + 0.5) / columns;
            const double w = 0.55 / columns, h = fh * 0.55;
            const std::string& colour = (f * 7 + k * 3) % 5 == 0 ? std::string("window_lit") : window;
            panel(m, {u, y, 0.5}, {0, 0, 1}, w, h, colour);
            panel(m, {u, y, -0.5}, {0, 0, -1}, w, h, colour);
            panel(m, {0.5, y, u}, {1, 0, 0}, w, h, colour);
            panel(m, {-0.5, y, u}, {-1, 0, 0}, w, h, colour);
        }
    box(m, {0, 0.51, 0}, {1.02, 0.02, 1.02}, "roof_grey");
    return m;
}

// Windows `w` x `h` spaced along a wall: `count` of them centred on `c`, `step` apart along `along`.
void window_row(Model& m, V3 c, V3 out, V3 along, int count, double step, double w, double h, const std::string& colour) {
    for (int k = 0; k < count; ++k) panel(m, c + along * ((k - (count - 1) * 0.5) * step), out, w, h, colour);
}

// The animal pen's barn about its foot: walls 12 x 6 x 9 m, a gabled roof with its ridge along
// z, the wide door on the -z end, a loft window above it.
Model barn() {
    Model m;
    box(m, {0, 3.0, 0}, {12, 6, 9}, "brick");
    gable(m, {0, 6.0, 0}, {12.6, 3.4, 9.6}, "roof_grey", false);
    panel(m, {0, 2.0, -4.5}, {0, 0, -1}, 4.0, 4.0, "white");
    panel(m, {0, 2.0, -4.5}, {0, 0, -1}, 3.4, 3.4, "wood", 0.02);
    panel(m, {0, 7.0, -4.5}, {0, 0, -1}, 1.2, 1.0, "window");
    for (int s : {-1, 1}) window_row(m, {s * 6.0, 3.5, 0}, {static_cast<double>(s), 0, 0}, {0, 0, 1}, 3, 2.6, 1.0, 1.0, "window");
    return m;
}

// A shed about its foot: walls 10 x 4 x 6 m under a flat roof, the door on the -z side.
Model shed() {
    Model m;
    box(m, {0, 2.0, 0}, {10, 4, 6}, "brick");
    bevel_box(m, {0, 4.15, 0}, {10.6, 0.3, 6.6}, 0.08, "roof_grey");
    panel(m, {0, 1.1, -3.0}, {0, 0, -1}, 1.6, 2.2, "door");
    for (int s : {-1, 1}) window_row(m, {s * 3.0, 2.4, -3.0}, {0, 0, -1}, {1, 0, 0}, 2, 1.6, 1.0, 0.9, "window");
    window_row(m, {0, 2.4, 3.0}, {0, 0, 1}, {1, 0, 0}, 4, 2.2, 1.0, 0.9, "window");
    return m;
}

// A concrete bunker about its foot: 8 x 2.6 x 5 m, a thick roof, the door on the -z side and
// slits on the others.
Model bunker() {
    Model m;
    bevel_box(m, {0, 1.3, 0}, {8, 2.6, 5}, 0.15, "concrete");
    bevel_box(m, {0, 2.75, 0}, {9, 0.3, 6}, 0.1, "roof_grey");
    panel(m, {0, 1.0, -2.5}, {0, 0, -1}, 1.6, 2.0, "black");
    window_row(m, {0, 1.9, 2.5}, {0, 0, 1}, {1, 0, 0}, 3, 2.2, 1.2, 0.2, "black");
    for (int s : {-1, 1}) panel(m, {s * 4.0, 1.9, 0}, {static_cast<double>(s), 0, 0}, 1.2, 0.2, "black");
    return m;
}

// A fence post 1 x 1 x 1 (as the box it replaces, which the scenes stretch), its top cut to a point.
Model fence_post() {
    Model m;
    box(m, {0, -0.08, 0}, {1, 0.84, 1}, "wood");
    bevel_box(m, {0, 0.42, 0}, {1, 0.16, 1}, 0, "wood", {0.3, 0.3, 0});
    return m;
}

// A round-topped tree about its trunk's foot at the origin, 5 m tall.
Model tree(const std::string& leaf) {
    Model m;
    cylinder(m, {0, 1.0, 0}, 1, 0.22, 2.0, 6, "trunk", 0.16);
    cylinder(m, {0, 2.6, 0}, 1, 1.5, 1.6, 8, leaf, 1.1, pi / 8);
    cylinder(m, {0, 3.8, 0}, 1, 1.1, 1.2, 8, leaf, 0.3);
    return m;
}

// A pine about its trunk's foot, 6 m tall: three cones.
Model pine(const std::string& leaf) {
    Model m;
    cylinder(m, {0, 0.6, 0}, 1, 0.2, 1.2, 6, "trunk");
    cylinder(m, {0, 2.0, 0}, 1, 1.6, 2.0, 8, leaf, 0);
    cylinder(m, {0, 3.3, 0}, 1, 1.25, 1.8, 8, leaf, 0, pi / 8);
    cylinder(m, {0, 4.6, 0}, 1, 0.9, 1.8, 8, leaf, 0);
    return m;
}

// A run of kerb stones 20 m long along z from its middle, 0.5 m wide and 0.07 m tall from its
// foot (low enough that a wheel crossing it does not seem to sink in), red and white by turns.
Model kerb() {
    Model m;
    for (int k = 0; k < 10; ++k) box(m, {0, 0.035, -9.0 + k * 2.0}, {0.5, 0.07, 1.96}, k % 2 ? "kerb_white" : "kerb_red");
    return m;
}

// A road marking 1 x 1 x 1 with its edges rounded off.
Model marking(const std::string& colour) {
    Model m;
    bevel_box(m, {}, {1, 1, 1}, 0.2, colour);
    return m;
}

// A gate post 1 x 1 x 1 (as the box it replaces, which the scenes stretch): bands of the goal's
// yellow and white up its length, the edges bevelled.
Model post_striped() {
    Model m;
    for (int k = 0; k < 4; ++k) bevel_box(m, {0, -0.375 + k * 0.25, 0}, {1, 0.25, 1}, 0.2, k % 2 ? "white" : "yellow");
    return m;
}

// A pole as the cylinder it replaces (0.5 m round, 2 m tall about its middle, which the scenes
// stretch): white with bands of the goal's yellow, a cap on top.
Model pole() {
    Model m;
    for (int k = 0; k < 5; ++k) cylinder(m, {0, -0.8 + k * 0.4, 0}, 1, 0.5, 0.4, 8, k % 2 ? "yellow" : "white");
    return m;
}

// A flag as the box it replaces (1 x 1 x 1 about its middle, stretched by the scenes), its cloth
// in three panels that lean by turns, as if it flew.
Model pennant() {
    Model m;
    for (int k = 0; k < 3; ++k)
        bevel_box(m, {-0.333 + k * 0.333, 0, (k % 2 ? 0.5 : -0.5) * 1.0}, {0.34, 1.0 - k * 0.1, 1.0}, 0, "flag", {1, 1, 0});
    return m;
}

// A crate's load as the box it replaces (1 x 1 x 1 about its middle): boards with a frame.
Model crate() {
    Model m;
    bevel_box(m, {}, {1, 1, 1}, 0.06, "crate");
    for (int s : {-1, 1}) {
        panel(m, {0, 0, s * 0.5}, {0, 0, static_cast<double>(s)}, 0.96, 0.08, "wood");
        panel(m, {s * 0.5, 0, 0}, {static_cast<double>(s), 0, 0}, 0.96, 0.08, "wood");
    }
    return m;
}

// A boulder or a bush as the sphere it replaces (1 m across about its middle, stretched by the
// scenes): a faceted lump of two frustums, its top turned against its foot.
Model lump(const std::string& colour) {
    Model m;
    cylinder(m, {0, -0.3, 0}, 1, 0.42, 0.4, 7, colour, 0.5);
    cylinder(m, {0, 0.2, 0}, 1, 0.5, 0.6, 7, colour, 0.22, pi / 7);
    return m;
}

// ---- output ----

std::string num(double v) {
    if (std::fabs(v) < 0.0005) v = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

bool write_obj(const std::filesystem::path& file, const Model& m) {
    std::map<std::string, int> vertices, normals;
    std::vector<std::string> vertex_lines, normal_lines;
    std::map<std::string, std::vector<std::string>> faces;  // by colour, in name order
    auto index = [](std::map<std::string, int>& seen, std::vector<std::string>& lines, const std::string& key) {
        auto [it, added] = seen.emplace(key, static_cast<int>(lines.size()) + 1);
        if (added) lines.push_back(key);
        return it->second;
    };
    for (const Tri& t : m.tris()) {
        V3 n = cross(t.b - t.a, t.c - t.a);
        n = n * (1.0 / std::sqrt(dot(n, n)));
        const int ni = index(normals, normal_lines, num(n.x) + " " + num(n.y) + " " + num(n.z));
        std::string face = "f";
        for (const V3& p : {t.a, t.b, t.c})
            face += " " + std::to_string(index(vertices, vertex_lines, num(p.x) + " " + num(p.y) + " " + num(p.z))) + "//" +
                    std::to_string(ni);
        faces[t.colour].push_back(face);
    }
    std::ofstream out(file, std::ios::binary);
    out << "# " << m.triangles() << " triangles, written by make_models\nmtllib palette.mtl\n";
    for (const std::string& v : vertex_lines) out << "v " << v << "\n";
    for (const std::string& n : normal_lines) out << "vn " << n << "\n";
    for (const auto& [colour, lines] : faces) {
        out << "usemtl " << colour << "\n";
        for (const std::string& f : lines) out << f << "\n";
    }
    return static_cast<bool>(out);
}

bool write_palette(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    out << "# The models' palette, written by make_models: one diffuse colour per material\n";
    for (const Colour& c : palette) out << "newmtl " << c.name << "\nKd " << num(c.r) << " " << num(c.g) << " " << num(c.b) << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_models OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::map<std::string, Model> models;

    // The eleven cars: width, length, floor, body top, roof, cabin length, its shift back, the
    // roof's taper along z, the bevel.
    const Car cars[] = {
        {"car_sedan", "red", 1.8, 4.0, 0.45, 1.1, 1.7, 2.0, -0.3, 0.7, 0.1},
        {"car_hatchback", "blue", 1.78, 3.6, 0.45, 1.1, 1.72, 2.0, -0.55, 0.8, 0.12},
        {"car_pickup", "olive", 1.9, 4.4, 0.55, 1.2, 1.95, 1.5, 0.45, 0.8, 0.08},
        {"car_suv", "navy", 1.9, 4.4, 0.55, 1.3, 2.05, 2.7, -0.35, 0.85, 0.12},
        {"car_sports", "orange", 1.85, 4.2, 0.35, 0.9, 1.35, 1.7, -0.2, 0.6, 0.14},
        {"car_van", "white", 1.9, 4.4, 0.5, 1.3, 2.35, 3.3, -0.45, 0.95, 0.1},
        {"car_jeep", "green", 1.8, 3.8, 0.6, 1.3, 2.0, 1.8, -0.35, 0.95, 0.05},
        {"car_taxi", "yellow", 1.8, 4.2, 0.45, 1.1, 1.7, 2.1, -0.3, 0.7, 0.1},
        {"car_police", "white", 1.8, 4.2, 0.45, 1.1, 1.7, 2.1, -0.3, 0.7, 0.1},
        {"car_truck", "teal", 2.0, 4.6, 0.6, 1.4, 2.3, 1.3, 1.55, 0.9, 0.08},
        {"car_muscle", "maroon", 1.9, 4.5, 0.4, 1.05, 1.55, 1.8, -0.5, 0.65, 0.08},
    };
    for (const Car& c : cars) {
        Model m = car_body(c);
        const std::string name = c.file;
        if (name == "car_pickup") {
            // The open bed behind the cab.
            for (int s : {-1, 1}) box(m, {s * 0.9, 1.38, -1.0}, {0.1, 0.36, 2.2}, c.paint);
            box(m, {0, 1.38, -2.1}, {1.9, 0.36, 0.1}, c.paint);
        } else if (name == "car_truck") {
            bevel_box(m, {0, 2.05, -0.75}, {2.0, 1.5, 3.0}, 0.06, "white");  // the cargo box
        } else if (name == "car_taxi") {
            bevel_box(m, {0, 1.8, -0.3}, {0.5, 0.16, 0.25}, 0.04, "black");
            for (int s : {-1, 1}) box(m, {s * 0.905, 0.8, 0}, {0.02, 0.1, 2.8}, "black");  // the chequer line
        } else if (name == "car_police") {
            box(m, {-0.25, 1.77, -0.3}, {0.45, 0.12, 0.25}, "siren_red");
            box(m, {0.25, 1.77, -0.3}, {0.45, 0.12, 0.25}, "siren_blue");
            for (int s : {-1, 1}) box(m, {s * 0.905, 0.85, 0}, {0.02, 0.3, 2.6}, "navy");
        } else if (name == "car_sports") {
            bevel_box(m, {0, 1.12, -1.95}, {1.7, 0.06, 0.35}, 0.02, "black");  // the spoiler
            for (int s : {-1, 1}) box(m, {s * 0.6, 0.98, -1.95}, {0.06, 0.2, 0.12}, "black");
        } else if (name == "car_muscle") {
            bevel_box(m, {0, 1.13, 1.15}, {0.7, 0.12, 1.0}, 0.04, "black");  // the hood scoop
            box(m, {0, 1.101, 0}, {0.3, 0.01, 4.5}, "white");
        } else if (name == "car_jeep") {
            cylinder(m, {0, 1.05, -1.96}, 2, 0.36, 0.16, 10, "tyre");  // the spare wheel
            box(m, {0, 2.04, -0.35}, {1.5, 0.08, 1.9}, "black");
        } else if (name == "car_suv") {
            for (int s : {-1, 1}) box(m, {s * 0.6, 2.1, -0.35}, {0.06, 0.06, 2.2}, "silver");  // the roof rails
        }
        models[name] = m;
    }
    {
        Model w;
        wheel(w, 0.4, 0.26);
        models["wheel"] = w;
        Model big;
        wheel(big, 0.4, 0.34);
        models["wheel_wide"] = big;
    }
    models["flyer"] = flyer();
    models["propeller"] = propeller();
    models["aircraft"] = aircraft();
    models["bus"] = bus();
    models["forklift"] = forklift();
    models["cargo_plane"] = cargo_plane();
    // Blocks of 3 to 10 floors, the walls taking turns: a scene picks the one whose floors come
    // out near 3 m at its height. The tallest have three windows a side, to stay near 250
    // triangles.
    const char* walls[] = {"concrete", "brick", "plaster", "sandstone"};
    for (int floors = 3; floors <= 10; ++floors)
        models["block_" + std::to_string(floors)] = block(walls[floors % 4], floors, floors >= 9 ? 3 : 4, "window");
    models["tree"] = tree("leaf");
    models["pine_snow"] = pine("snow");
    models["kerb"] = kerb();
    models["marking"] = marking("marking");
    models["post_striped"] = post_striped();
    models["barn"] = barn();
    models["shed"] = shed();
    models["bunker"] = bunker();
    models["fence_post"] = fence_post();
    models["pole"] = pole();
    models["pennant"] = pennant();
    models["crate"] = crate();
    models["rock"] = lump("sandstone");
    models["bush"] = lump("leaf");

    bool ok = write_palette(dir / "palette.mtl");
    for (const auto& [name, m] : models) {
        ok = write_obj(dir / (name + ".obj"), m) && ok;
        std::printf("%-18s %5zu triangles\n", name.c_str(), m.triangles());
    }
    if (!ok) {
        std::fprintf(stderr, "make_models: cannot write into %s\n", dir.string().c_str());
        return 1;
    }
    return 0;
}
