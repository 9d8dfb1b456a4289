#pragma once
// The SDL window with its OpenGL 3.3 core context and the Dear ImGui context bound to it.

#include <memory>
#include <string>

struct SDL_Window;

namespace rb {

class Window {
public:
    // Null, with the reason in `error`, when there is no display or no GL 3.3 context.
    static std::unique_ptr<Window> open(int width, int height, bool fullscreen, bool vsync, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return window_; }
    // The size GL draws at (pixels), and the size events are reported in.
    void drawable_size(int& width, int& height) const;
    void window_size(int& width, int& height) const;
    void swap();

    // Starts the ImGui backends; the fonts must be in the atlas by then.
    void start_imgui();

private:
    Window(SDL_Window* window, void* context) : window_(window), context_(context) {}
    SDL_Window* window_;
    void* context_;
    bool imgui_started_ = false;
};

}  // namespace rb
