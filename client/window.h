#pragma once
// The game's window and GL context.
#include <SDL.h>

#include <string>

namespace dw::client {

// A window with an OpenGL 3.3 core context (or OpenGL ES 3.0 where only that
// is offered). Uses SDL's offscreen driver when asked or when there is no
// display but an offscreen picture is wanted.
class GlWindow {
public:
    GlWindow() = default;
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;
    bool open(int width, int height, bool visible, bool fullscreen, bool resizable, std::string* error);
    void close();
    SDL_Window* window() const { return window_; }
    bool es() const { return es_; }
    void drawableSize(int& w, int& h) const;
    void windowSize(int& w, int& h) const;
    const char* driver() const;
private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool es_ = false;
    bool ownsVideo_ = false;
};

// Whether an X or Wayland display, or an explicitly chosen SDL video driver, is there.
bool displayAvailable();
// Chooses SDL's offscreen driver when no display is there (screenshots, tests).
void preferOffscreenWithoutDisplay();

}  // namespace dw::client
