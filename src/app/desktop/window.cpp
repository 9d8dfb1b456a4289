#include "app/desktop/window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <cstdint>
#include <vector>

#include "app/app_icon.h"
#include "app/desktop/gl.h"
#include "app/desktop/pad_mappings.h"

namespace rb {

std::unique_ptr<Window> Window::open(int width, int height, bool fullscreen, bool vsync, std::string& error,
                                     const std::vector<std::string>& pad_mapping_files) {
    // A finger is also reported as the mouse, so one-finger presses work like clicks.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
#ifndef __EMSCRIPTEN__
    if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // Before the first pad opens, so the mappings apply to pads plugged in at start.
    std::vector<std::string> notes = load_pad_mappings(pad_mapping_files);
    // Without a screen SDL may still offer an offscreen or a console driver; the game needs a
    // place a player can see, unless a driver was asked for by name (tests, pictures).
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (!SDL_getenv("SDL_VIDEODRIVER") && name != "x11" && name != "wayland") {
        error = "SDL found only the \"" + name + "\" video driver";
        SDL_Quit();
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#else
    // The page's canvas: WebGL 2, sized by the page (web/index.html) at the screen's pixel ratio.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::vector<std::string> notes = load_pad_mappings(pad_mapping_files);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow("Roadbound", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window) {
        error = SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    // The task bar's picture of the window (SDL copies the pixels).
    constexpr int icon_size = 64;
    std::vector<std::uint8_t> icon_pixels = AppIcon::draw(icon_size);
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(icon_pixels.data(), icon_size, icon_size, 32, icon_size * 4,
                                                               SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini next to the player's working folder
    io.LogFilename = nullptr;
    std::unique_ptr<Window> made(new Window(window, context));
    made->fullscreen_ = fullscreen;
    made->vsync_ = vsync;
    made->pad_mapping_notes_ = std::move(notes);
    return made;
}

void Window::start_imgui() {
    ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    ImGui_ImplOpenGL3_Init(glsl_version);
    imgui_started_ = true;
}

Window::~Window() {
    // The backends need both the ImGui and the OpenGL context alive while shutting down, and must
    // not be shut down if they never started.
    if (imgui_started_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

// Counted in pixels, which on a high-DPI screen can be more than the units window_size reports.
void Window::drawable_size(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }
void Window::window_size(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }
void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::set_fullscreen(bool on) {
    if (on == fullscreen_) return;
    fullscreen_ = on;
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::set_size(int width, int height) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (fullscreen_ || (w == width && h == height)) return;
    SDL_SetWindowSize(window_, width, height);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void Window::set_vsync(bool on) {
    if (on == vsync_) return;
    // Some drivers refuse a swap interval; the setting stays as asked and the frames run free.
    vsync_ = on;
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

}  // namespace rb
