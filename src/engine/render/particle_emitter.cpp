/*
 * Simulates a fixed-size pool of particles. wake() seeds the generator and reserves the pool;
 * before that, and after on_destroy(), nothing is born or moved. Each update hands the frame time
 * to step(), which first ages, moves and removes the living and then emits what the rates owe.
 * Bursts, emit_at() and the rates all end in spawn(), which refuses once the pool is full. Counts
 * are cut by the quality share on the way, and points and directions are brought into the pool's
 * space first.
 */
#include "engine/render/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/game.h"
#include "engine/transform.h"

namespace rb {

int ParticleEmitter::quality_ = 2;
std::uint64_t ParticleEmitter::woken_ = 0;

namespace {

constexpr float pi = 3.14159265358979f;

bool finite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A unit vector within `spread_degrees` of the unit `axis`, uniform over the cone's cap.
glm::vec3 in_cone(Rng& rng, const glm::vec3& axis, float spread_degrees) {
    const float spread = glm::radians(std::clamp(spread_degrees, 0.0f, 180.0f));
    // Equal steps of the cosine cover equal areas of a sphere, so drawing the cosine evenly, not
    // the angle, keeps directions from crowding round the axis. At 180 degrees it runs over 1 to
    // -1, the whole sphere.
    const float cos_theta = 1.0f - rng.range(0.0f, 1.0f) * (1.0f - std::cos(spread));
    const float sin_theta = std::sqrt(std::max(0.0f, 1.0f - cos_theta * cos_theta));
    const float phi = rng.range(0.0f, 2.0f * pi);
    // Any two axes square to `axis`.
    const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    // The helper is never near parallel to the axis, so the cross product has a length that can be
    // normalized.
    const glm::vec3 u = glm::normalize(glm::cross(helper, axis));
    const glm::vec3 v = glm::cross(axis, u);
    return axis * cos_theta + (u * std::cos(phi) + v * std::sin(phi)) * sin_theta;
}

// A zero, NaN or infinite vector gives straight up, so callers always get a unit vector.
glm::vec3 unit_or_up(const glm::vec3& v) {
    const float length = glm::length(v);
    return length > 1e-6f && std::isfinite(length) ? v / length : glm::vec3(0, 1, 0);
}

}  // namespace

bool ParticleEmitter::set_quality(int level) {
    if (level < 0 || level > 2) return false;
    quality_ = level;
    return true;
}

float ParticleEmitter::quality_share() const {
    if (quality_ >= 2) return 1.0f;
    if (quality_ == 1) return 0.5f;
    return minor ? 0.0f : 0.25f;
}

std::int32_t ParticleEmitter::scaled(std::int32_t count) {
    if (count <= 0) return 0;
    // Rounded up with the chance of the fraction, so many small calls (one particle a wheel a
    // frame) keep the share on average, and none of several callers is favoured.
    const float share = quality_share();
    // At full quality no random number is drawn. The cap is the largest pool, not this emitter's
    // own; what does not fit is counted as dropped by the callers.
    if (share >= 1.0f) return std::min(count, max_capacity);
    const float fraction = static_cast<float>(rng_.next_u32() >> 8) * (1.0f / 16777216.0f);  // [0, 1)
    // 3 particles at a quarter are 0.75: a fraction of 0.25 or more makes one, a smaller one none,
    // so one comes out three times in four. A share of 0 always gives 0.
    const float whole = std::floor(static_cast<float>(count) * share + fraction);
    return static_cast<std::int32_t>(std::min(whole, static_cast<float>(max_capacity)));
}

glm::vec3 ParticleEmitter::emission_point() const {
    return world_space ? glm::vec3(transform().world_matrix() * glm::vec4(offset, 1.0f)) : offset;
}

glm::vec3 ParticleEmitter::emission_axis() const {
    const glm::vec3 local = unit_or_up(direction);
    // Normalized again after the rotation, since in_cone() relies on a unit axis.
    return world_space ? unit_or_up(transform().rotation() * local) : local;
}

bool ParticleEmitter::spawn(const glm::vec3& point, const glm::vec3& axis, float age) {
    // The limit is the storage reserved in wake(), so the push_back below never reallocates.
    // Raising `capacity` later does not enlarge the pool.
    if (particles_.size() >= particles_.capacity()) {
        ++dropped_;
        return false;
    }
    Particle p;
    // The floor keeps life above zero whatever the range holds, so age can be divided by it.
    p.life = std::max(rng_.range(lifetime.x, lifetime.y), 1e-3f);
    p.velocity = in_cone(rng_, axis, spread) * rng_.range(speed.x, speed.y);
    p.position = point;
    // The cube root spreads the births evenly through the ball's volume: a draw of 0.125 lands at
    // half the radius, which encloses an eighth of the volume. Without it they would crowd at the
    // centre.
    if (radius > 0.0f) p.position += in_cone(rng_, glm::vec3(0, 1, 0), 180.0f) * (radius * std::cbrt(rng_.range(0.0f, 1.0f)));
    // A particle born part way through a step has already flown for `age` seconds; gravity and
    // drag are left out of that short stretch.
    p.position += p.velocity * age;
    p.age = age;
    particles_.push_back(p);
    return true;
}

void ParticleEmitter::burst(std::int32_t count) {
    const std::int32_t n = scaled(count);
    if (n == 0 || !awake_) return;
    const glm::vec3 point = emission_point(), axis = emission_axis();
    for (std::int32_t i = 0; i < n; ++i)
        if (!spawn(point, axis, 0.0f)) {
            // spawn() counted the one it refused, this adds those not tried: with n = 10 and the
            // pool full at i = 6, 1 + 3 = 4 are dropped.
            dropped_ += n - i - 1;
            return;
        }
}

void ParticleEmitter::emit_at(std::int32_t count, const glm::vec3& world_point, const glm::vec3& world_direction) {
    const std::int32_t n = scaled(count);
    // A point that is not finite would put NaN into the pool, so the call is ignored; a bad
    // direction merely becomes up. `offset` plays no part here, while `radius` and `speed` still
    // apply.
    if (n == 0 || !awake_ || !finite(world_point)) return;
    glm::vec3 point = world_point;
    glm::vec3 axis = unit_or_up(world_direction);
    if (!world_space) {
        // Into the entity's own space, where the pool keeps them.
        const glm::mat4 to_local = glm::inverse(transform().world_matrix());
        point = glm::vec3(to_local * glm::vec4(point, 1.0f));
        axis = unit_or_up(glm::inverse(transform().rotation()) * axis);
    }
    for (std::int32_t i = 0; i < n; ++i)
        if (!spawn(point, axis, 0.0f)) {
            dropped_ += n - i - 1;
            return;
        }
}

void ParticleEmitter::clear() { particles_.clear(); }

void ParticleEmitter::step(float dt) {
    // Written as !(dt > 0) so that NaN is turned away too.
    if (!(dt > 0.0f) || !std::isfinite(dt) || !awake_) return;
    // Gravity is the world's; a pool that moves with its entity feels it in the entity's axes.
    const glm::vec3 fall = world_space ? gravity : glm::inverse(transform().rotation()) * gravity;
    // Exponential decay gives the same loss however the time is cut into steps, and it never
    // reverses a velocity, however large the drag. With drag 2 and dt 0.5 about 0.37 of the speed
    // stays.
    const float keep = drag > 0.0f ? std::exp(-drag * dt) : 1.0f;
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) {
            // Order does not matter to the drawing: the last one takes the gap.
            p = particles_.back();
            // `i` stays put, because the particle moved into this slot has not been advanced yet.
            particles_.pop_back();
            continue;
        }
        // Velocity changes before position, so each move uses the new speed.
        p.velocity = p.velocity * keep + fall * dt;
        p.position += p.velocity * dt;
        ++i;
    }

    const glm::vec3 world_point = glm::vec3(transform().world_matrix() * glm::vec4(offset, 1.0f));
    const float moved = has_last_point_ ? glm::distance(world_point, last_point_) : 0.0f;
    const glm::vec3 from_world = last_point_;
    const bool had_last = has_last_point_;
    // Recorded even while not emitting, so switching `emitting` back on does not bill the distance
    // covered in between.
    last_point_ = world_point;
    has_last_point_ = true;
    if (!emitting) {
        rate_carry_ = 0.0f;
        return;
    }
    const float share = quality_share();
    // The share is applied here instead of through scaled(), because the carry already keeps
    // fractions. At rate 30 and dt 1/60 a step owes 0.5: the first emits none and carries 0.5, the
    // second emits one.
    float owed = rate_carry_ + share * (rate * dt + (std::isfinite(moved) ? rate_per_metre * moved : 0.0f));
    if (!std::isfinite(owed) || owed <= 0.0f) {
        rate_carry_ = 0.0f;
        return;
    }
    // The bound keeps the conversion to int in range after a long step or a big jump. Whole
    // particles above it are forgotten, neither carried nor counted as dropped.
    const float whole = std::min(std::floor(owed), static_cast<float>(capacity));
    rate_carry_ = owed - std::floor(owed);
    const auto n = static_cast<int>(whole);
    const glm::vec3 axis = emission_axis();
    for (int i = 0; i < n; ++i) {
        // Spread over the step, so a fast emitter leaves a trail rather than clumps: the k-th of
        // n starts (k + 0.5) / n of the way from the last point, that much younger.
        const float along = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        // With n = 4 the births lie at 0.125, 0.375, 0.625 and 0.875 of the way, the first aged
        // 0.875 dt. Without a last point all start at the current one; in local space the point
        // does not move.
        glm::vec3 point = world_space ? (had_last ? glm::mix(from_world, world_point, along) : world_point) : offset;
        if (!spawn(point, axis, (1.0f - along) * dt)) {
            dropped_ += n - i - 1;
            break;
        }
    }
}

float ParticleEmitter::size_at(float share) const { return glm::mix(size.x, size.y, std::clamp(share, 0.0f, 1.0f)); }

glm::vec4 ParticleEmitter::color_at(float share) const { return glm::mix(color_start, color_end, std::clamp(share, 0.0f, 1.0f)); }

void ParticleEmitter::wake() {
    // Seeded apart from every other emitter of the run, from the game's generator as it stands:
    // reading it draws nothing, so the game's own sequence is untouched.
    ++woken_;
    // Counted up first, so the factor is never zero. The multiplier is odd, so different counts
    // give different products, and emitters woken on the same game state get different seeds.
    rng_.reseed(game().rng().state() ^ (woken_ * 0x9e3779b97f4a7c15ull) ^ game().rng().increment());
    const int wanted = std::clamp(capacity, 1, max_capacity);
    if (wanted != capacity)
        game().log().warning("particle emitter " + entity().name() + ": capacity " + std::to_string(capacity) + " is outside 1..." +
                             std::to_string(max_capacity) + "; " + std::to_string(wanted) + " is used");
    // This reservation is what spawn() measures fullness by.
    particles_.reserve(static_cast<std::size_t>(wanted));
    awake_ = true;
    game().render_components().add(*this);
}

void ParticleEmitter::on_enable() {
    // Forgets where it was, so a move made while disabled emits no trail across the gap.
    has_last_point_ = false;
    if (burst_on_enable > 0) burst(burst_on_enable);
}

void ParticleEmitter::update() { step(game().clock().dt()); }

void ParticleEmitter::on_destroy() {
    game().render_components().remove(*this);
    awake_ = false;
}

void ParticleEmitter::check(SceneCheck& report) {
    // Each field is tested on its own, so one bad value does not hide the next. The isfinite tests
    // below are needed because NaN passes every plain comparison.
    if (capacity < 1 || capacity > max_capacity)
        report.error("/capacity", "capacity is 1 to " + std::to_string(max_capacity));
    if (!std::isfinite(rate) || rate < 0.0f) report.error("/rate", "rate is at least 0");
    if (!std::isfinite(rate_per_metre) || rate_per_metre < 0.0f) report.error("/rate_per_metre", "rate_per_metre is at least 0");
    if (burst_on_enable < 0) report.error("/burst_on_enable", "burst_on_enable is at least 0");
    if (!finite(lifetime) || lifetime.x <= 0.0f || lifetime.y < lifetime.x)
        report.error("/lifetime", "lifetime is [shortest, longest] with 0 < shortest <= longest");
    if (!finite(speed) || speed.x < 0.0f || speed.y < speed.x)
        report.error("/speed", "speed is [slowest, fastest] with 0 <= slowest <= fastest");
    if (!std::isfinite(spread) || spread < 0.0f || spread > 180.0f) report.error("/spread", "spread is 0 to 180 degrees");
    if (!std::isfinite(radius) || radius < 0.0f) report.error("/radius", "radius is at least 0");
    if (!finite(size) || size.x < 0.0f || size.y < 0.0f) report.error("/size", "size is [at birth, at death], each at least 0");
    if (!std::isfinite(drag) || drag < 0.0f) report.error("/drag", "drag is at least 0");
    if (!finite(gravity)) report.error("/gravity", "gravity is a finite vector");
}

// The names match the paths check() reports under, so a renamed field has to change in both.
void ParticleEmitter::describe(Describe<ParticleEmitter>& d) {
    d.field<&ParticleEmitter::capacity>("capacity");
    d.field<&ParticleEmitter::emitting>("emitting");
    d.field<&ParticleEmitter::rate>("rate");
    d.field<&ParticleEmitter::rate_per_metre>("rate_per_metre");
    d.field<&ParticleEmitter::burst_on_enable>("burst_on_enable");
    d.field<&ParticleEmitter::lifetime>("lifetime");
    d.field<&ParticleEmitter::speed>("speed");
    d.field<&ParticleEmitter::direction>("direction");
    d.field<&ParticleEmitter::spread>("spread");
    d.field<&ParticleEmitter::offset>("offset");
    d.field<&ParticleEmitter::radius>("radius");
    d.field<&ParticleEmitter::size>("size");
    d.field<&ParticleEmitter::color_start>("color_start");
    d.field<&ParticleEmitter::color_end>("color_end");
    d.field<&ParticleEmitter::gravity>("gravity");
    d.field<&ParticleEmitter::drag>("drag");
    d.field<&ParticleEmitter::world_space>("world_space");
    d.field<&ParticleEmitter::additive>("additive");
    d.field<&ParticleEmitter::minor>("minor");
    d.handler<&ParticleEmitter::burst>("burst");
    d.handler<&ParticleEmitter::clear>("clear");
    d.handler<&ParticleEmitter::live>("live");
}

}  // namespace rb
