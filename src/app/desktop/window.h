#pragma once
// The SDL window with its OpenGL 3.3 core context and the Dear ImGui context bound to it.

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace rb {

class Window {
public:
    // Null, with the reason in `error`, when there is no display or no GL 3.3 context.
    // `pad_mapping_files`: gamecontrollerdb.txt files read before any pad opens.
    static std::unique_ptr<Window> open(int width, int height, bool fullscreen, bool vsync, std::string& error,
                                        const std::vector<std::string>& pad_mapping_files = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return window_; }
    // The size GL draws at (pixels), and the size events are reported in.
    void drawable_size(int& width, int& height) const;
    void window_size(int& width, int& height) const;
    void swap();

    // The player's window settings, carried out between frames; each call that changes nothing
    // does nothing. Leaving full screen gives the window back the size asked for.
    void set_fullscreen(bool on);
    void set_size(int width, int height);
    void set_vsync(bool on);
    bool fullscreen() const { return fullscreen_; }
    bool vsync() const { return vsync_; }
    // What reading the pad mappings found, for the log.
    const std::vector<std::string>& pad_mapping_notes() const { return pad_mapping_notes_; }

    // Starts the ImGui backends; the fonts must be in the atlas by then.
    void start_imgui();

private:
    Window(SDL_Window* window, void* context) : window_(window), context_(context) {}
    SDL_Window* window_;
    void* context_;
    bool imgui_started_ = false;
    bool fullscreen_ = false;
    bool vsync_ = true;
    std::vector<std::string> pad_mapping_notes_;
};

}  // namespace rb
