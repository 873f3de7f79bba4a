#include "platform/gpu/gl/gl_window_system.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace qzgpu {

namespace {

// The few GLX and EGL calls needed, by their ABI: the X and EGL headers bring macros (None, Bool,
// Status) that clash with names elsewhere.
using GlxGetCurrentDisplay = void* (*)();
using GlxGetCurrentDrawable = unsigned long (*)();
using GlxGetCurrentContext = void* (*)();
using GlxQueryContext = int (*)(void* display, void* context, int attribute, int* value);
using GlxQueryExtensionsString = const char* (*)(void* display, int screen);
using GlxCopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
constexpr int kGlxScreen = 0x800C;

using EglGetCurrentDisplay = void* (*)();
using EglGetCurrentSurface = void* (*)(int readDraw);
using EglQueryString = const char* (*)(void* display, int name);
using EglQuerySurface = unsigned (*)(void* display, void* surface, int attribute, int* value);
using EglSwapWithDamage = unsigned (*)(void* display, void* surface, const int* rects, int count);
constexpr int kEglDraw = 0x3059, kEglExtensions = 0x3055, kEglBufferAge = 0x313D;

template <typename F>
F Proc(const char* name) {
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

// A name in a space-separated extension list, whole.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + n, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

bool FindGlx(GlWindowSystem& out) {
    const auto context = Proc<GlxGetCurrentContext>("glXGetCurrentContext");
    const auto display = Proc<GlxGetCurrentDisplay>("glXGetCurrentDisplay");
    const auto drawable = Proc<GlxGetCurrentDrawable>("glXGetCurrentDrawable");
    const auto query = Proc<GlxQueryContext>("glXQueryContext");
    const auto extensions = Proc<GlxQueryExtensionsString>("glXQueryExtensionsString");
    if (!context || !display || !drawable || !query || !extensions || !context()) return false;
    void* dpy = display();
    const unsigned long win = drawable();
    int screen = 0;
    if (!dpy || !win || query(dpy, context(), kGlxScreen, &screen) != 0) return false;
    // A GLX library hands out an entry for any name: the server's list says what works.
    if (!HasExtension(extensions(dpy, screen), "GLX_MESA_copy_sub_buffer")) return false;
    const auto copy = Proc<GlxCopySubBuffer>("glXCopySubBufferMESA");
    if (!copy) return false;
    out.showBoxes = [copy, dpy, win](SDL_Window*, const std::vector<WindowBox>& boxes) {
        for (const WindowBox& b : boxes) copy(dpy, win, b.x, b.y, b.width, b.height);
    };
    return true;
}

bool FindEgl(GlWindowSystem& out) {
    const auto display = Proc<EglGetCurrentDisplay>("eglGetCurrentDisplay");
    const auto surface = Proc<EglGetCurrentSurface>("eglGetCurrentSurface");
    const auto queryString = Proc<EglQueryString>("eglQueryString");
    const auto querySurface = Proc<EglQuerySurface>("eglQuerySurface");
    if (!display || !surface || !queryString || !querySurface) return false;
    void* dpy = display();
    void* surf = dpy ? surface(kEglDraw) : nullptr;
    if (!surf) return false;
    const char* list = queryString(dpy, kEglExtensions);
    if (!HasExtension(list, "EGL_EXT_buffer_age")) return false;
    EglSwapWithDamage swap = nullptr;
    if (HasExtension(list, "EGL_KHR_swap_buffers_with_damage"))
        swap = Proc<EglSwapWithDamage>("eglSwapBuffersWithDamageKHR");
    if (!swap && HasExtension(list, "EGL_EXT_swap_buffers_with_damage"))
        swap = Proc<EglSwapWithDamage>("eglSwapBuffersWithDamageEXT");
    out.bufferAge = [querySurface, dpy, surf](SDL_Window*) {
        int age = 0;
        return querySurface(dpy, surf, kEglBufferAge, &age) ? age : 0;
    };
    out.swapWithDamage = [swap, dpy, surf](SDL_Window* window, const std::vector<WindowBox>& boxes) {
        if (!swap) {
            SDL_GL_SwapWindow(window);
            return;
        }
        std::vector<int> rects;
        rects.reserve(boxes.size() * 4);
        for (const WindowBox& b : boxes) rects.insert(rects.end(), {b.x, b.y, b.width, b.height});
        swap(dpy, surf, rects.data(), static_cast<int>(boxes.size()));
    };
    return true;
}

}  // namespace

GlWindowSystem GlWindowSystem::Find(SDL_Window* window, std::string& name) {
    (void)window;  // the calls work on the current context's drawable, which is the window's
    GlWindowSystem out;
    out.swap = [](SDL_Window* w) { SDL_GL_SwapWindow(w); };
    if (FindGlx(out))
        name = "GLX_MESA_copy_sub_buffer";
    else if (FindEgl(out))
        name = "EGL_EXT_buffer_age";
    else
        name = "whole copy";
    return out;
}

}  // namespace qzgpu
