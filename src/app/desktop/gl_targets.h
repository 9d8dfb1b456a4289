#pragma once
// Offscreen framebuffers of the renderer: the shadow map (a depth texture the lit shaders
// compare against) and the picture the scene is drawn into before it is smoothed into the
// window. Each is made, or remade, only when its size changes.

#include <string>

namespace rb {

class ShadowTarget {
public:
    ShadowTarget() = default;
    ~ShadowTarget();
    ShadowTarget(const ShadowTarget&) = delete;
    ShadowTarget& operator=(const ShadowTarget&) = delete;

    // Binds the map for drawing at `resolution` texels square (made on first use); false when
    // the driver will not make it (shadows are then left off).
    bool begin(int resolution);
    unsigned texture() const { return texture_; }

private:
    unsigned framebuffer_ = 0, texture_ = 0;
    int resolution_ = 0;
};

// The scene drawn into a picture of the window's size, then copied into the window through an
// edge-smoothing pass (fast approximate anti-aliasing: where the brightness changes sharply,
// the pixel is blended along the edge's direction). On software GL this costs a fraction of
// what multisampling does, which runs every pixel shader once per sample.
class SceneTarget {
public:
    SceneTarget() = default;
    ~SceneTarget();
    SceneTarget(const SceneTarget&) = delete;
    SceneTarget& operator=(const SceneTarget&) = delete;

    // Needs a current GL context; false with the reason when the pass's shaders do not build.
    bool init(std::string& error);
    // Draws go to the picture of width x height from here; false (and draws go to the window)
    // when it cannot be made.
    bool begin(int width, int height);
    // Smooths the picture into the window, which is bound again after; nothing without a begin.
    void resolve();

private:
    void release();
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0, vao_ = 0;
    unsigned program_ = 0;
    int texel_ = -1, picture_ = -1;
    int width_ = 0, height_ = 0;
    bool active_ = false, broken_ = false;
};

}  // namespace rb
