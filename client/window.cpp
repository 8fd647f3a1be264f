/*
 * Opens an SDL window with a GL context and takes both down again. Opening first closes whatever
 * was open, then tries one or two context profiles, each with a window of its own, and leaves the
 * context current on success. The offscreen choice is a hint that SDL reads when video starts, so
 * it has to be made before open().
 */
#include "client/window.h"

#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

namespace dw::client {

bool displayAvailable() {
    // A variable that is set but empty counts as not set.
    auto set = [](const char* n) { const char* v = std::getenv(n); return v && *v; };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

void preferOffscreenWithoutDisplay() {
    if (!displayAvailable()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}

GlWindow::~GlWindow() { close(); }

// The context goes before its window, and the video subsystem last. Everything is reset on the
// way, so a second call does nothing; the destructor, open() and its failure path rely on that.
void GlWindow::close() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    // Given back only if this object started it, since SDL counts the users of each subsystem.
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

const char* GlWindow::driver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "none";
}

bool GlWindow::open(int width, int height, bool visible, bool fullscreen, bool resizable, std::string* error) {
    close();
    // SIGINT and SIGTERM are the app's: it saves before it ends.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("no display (") + SDL_GetError() + ")";
        return false;
    }
    ownsVideo_ = true;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::string lastError;
    // Desktop core first; OpenGL ES 3.0 where that is all there is.
#ifdef __EMSCRIPTEN__
    const int firstAttempt = 1;  // a browser's WebGL 2 is OpenGL ES 3.0, whatever profile is asked for
#else
    const int firstAttempt = 0;
#endif
    // Attempt 0 asks for 3.3 core and attempt 1 for ES 3.0. The attributes must be set before the
    // window is created, so a failed context costs its window too and the next attempt makes a new
    // one.
    for (int attempt = firstAttempt; attempt < 2 && !context_; ++attempt) {
        bool es = attempt == 1;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow("Duskward", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (!window_) {
            lastError = SDL_GetError();
            continue;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            lastError = SDL_GetError();
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            continue;
        }
        es_ = es;
    }
    if (!context_) {
        if (error) *error = "no OpenGL 3.3 or OpenGL ES 3.0 context (" + lastError + ")";
        close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    return true;
}

// Drawable size is in pixels and window size in screen units; with high-DPI allowed they can
// differ, so the GL viewport needs the first.
void GlWindow::drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }
void GlWindow::windowSize(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }

}  // namespace dw::client
