#pragma once
// Frame time as the game sees it. Countdowns and holds run on scaled time, so a time scale of
// 0.001 (the pause panel) makes them crawl rather than stop.

#include <cmath>
#include <string>

#include "engine/log.h"

namespace rb {

class Clock {
public:
    // `log` hears about refused time scales; null: refusals go unreported.
    explicit Clock(const Log* log = nullptr) : log_(log) {}

    static constexpr float fixed_step = 0.02f;  // [s of game time] one physics step
    // [s of game time] the most physics time one frame adds: a frame that lasts longer (a stall,
    // a huge time scale) runs 5 steps and lets the rest go, so it cannot stall the game.
    static constexpr float max_frame_time = 0.1f;

    // Called once at the start of every frame with the real frame time [s, >= 0].
    void advance(float real_dt) {
        unscaled_dt_ = real_dt;
        dt_ = real_dt * time_scale_;
        time_ += dt_;
        unscaled_time_ += real_dt;
    }

    float dt() const { return dt_; }                    // [s] scaled frame time
    float unscaled_dt() const { return unscaled_dt_; }  // [s] real frame time
    double time() const { return time_; }               // [s] game time since start
    double unscaled_time() const { return unscaled_time_; }
    float time_scale() const { return time_scale_; }
    // A finite scale >= 0; anything else (NaN, an infinity, a negative scale) would poison every
    // later frame time, so it is refused: the old scale stays and one warning says so.
    void set_time_scale(float scale) {
        if (std::isfinite(scale) && scale >= 0.0f) {
            time_scale_ = scale + 0.0f;  // -0 becomes 0
            return;
        }
        if (log_)
            log_->warning("time scale " + std::to_string(scale) + " refused: expected a finite scale >= 0; it stays " +
                          std::to_string(time_scale_));
    }

private:
    float dt_ = 0.0f;
    float unscaled_dt_ = 0.0f;
    double time_ = 0.0;
    double unscaled_time_ = 0.0;
    float time_scale_ = 1.0f;
    const Log* log_;
};

}  // namespace rb
