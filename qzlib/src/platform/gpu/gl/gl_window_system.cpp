#include "platform/gpu/gl/gl_window_system.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>

#include <cstring>
#include <initializer_list>

namespace qzgpu {

namespace {

// The few GLX and EGL calls needed, by their ABI: the X and EGL headers bring macros (None, Bool,
// Status) that clash with names elsewhere.
using GlxGetCurrentContext = void* (*)();
using GlxGetCurrentDisplay = void* (*)();
using GlxGetCurrentDrawable = unsigned long (*)();
using GlxQueryContext = int (*)(void* display, void* context, int attribute, int* value);
using GlxQueryExtensionsString = const char* (*)(void* display, int screen);
using GlxQueryDrawable = void (*)(void* display, unsigned long drawable, int attribute, unsigned* value);
using GlxGetProcAddress = void* (*)(const unsigned char* name);
using GlxCopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
constexpr int kGlxScreen = 0x800C, kGlxWidth = 0x801D, kGlxHeight = 0x801E;

using EglGetCurrentContext = void* (*)();
using EglGetCurrentDisplay = void* (*)();
using EglGetCurrentSurface = void* (*)(int readDraw);
using EglQueryString = const char* (*)(void* display, int name);
using EglQuerySurface = unsigned (*)(void* display, void* surface, int attribute, int* value);
using EglGetProcAddress = void* (*)(const char* name);
using EglSwapWithDamage = unsigned (*)(void* display, void* surface, const int* rects, int count);
constexpr int kEglDraw = 0x3059, kEglExtensions = 0x3055, kEglBufferAge = 0x313D;
constexpr int kEglWidth = 0x3057, kEglHeight = 0x3056;

// A window system's library as SDL loaded it, never loaded here. Each API's proc lookup hands out
// an entry for any name, another API's too (glXGetProcAddress("eglQueryString") is a stub that
// answers garbage): entry points are taken from the library that defines them. The handle is kept,
// so the library stays while the pointers taken from it may be called.
class Library {
public:
    explicit Library(std::initializer_list<const char*> names) {
        for (const char* name : names)
            if ((handle_ = dlopen(name, RTLD_LAZY | RTLD_NOLOAD))) return;
    }
    explicit operator bool() const { return handle_ != nullptr; }
    template <typename F>
    F Get(const char* name) const {
        return handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
    }

private:
    void* handle_ = nullptr;
};

// A name in a space-separated extension list, whole.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + n, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// True when the current context is GLX's; fills what it offers.
bool FindGlx(GlWindowSystem& out, bool& boxes) {
    // The vendor-neutral GLX library, else a libGL that holds GLX itself.
    const Library glx{"libGLX.so.0", "libGL.so.1"};
    const auto context = glx.Get<GlxGetCurrentContext>("glXGetCurrentContext");
    if (!context || !context()) return false;
    const auto display = glx.Get<GlxGetCurrentDisplay>("glXGetCurrentDisplay");
    const auto drawable = glx.Get<GlxGetCurrentDrawable>("glXGetCurrentDrawable");
    const auto query = glx.Get<GlxQueryContext>("glXQueryContext");
    const auto extensions = glx.Get<GlxQueryExtensionsString>("glXQueryExtensionsString");
    const auto queryDrawable = glx.Get<GlxQueryDrawable>("glXQueryDrawable");
    const auto proc = glx.Get<GlxGetProcAddress>("glXGetProcAddressARB");
    void* dpy = display ? display() : nullptr;
    if (!dpy || !drawable || !drawable()) return true;
    // The calls act on the current drawable, which is the window's while its context is current.
    if (queryDrawable)
        out.bufferSize = [queryDrawable, dpy, drawable](SDL_Window*, int& width, int& height) {
            const unsigned long current = drawable();
            unsigned w = 0, h = 0;
            if (!current) return false;
            queryDrawable(dpy, current, kGlxWidth, &w);
            queryDrawable(dpy, current, kGlxHeight, &h);
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            return w > 0 && h > 0;
        };
    int screen = 0;
    if (!query || !extensions || !proc || query(dpy, context(), kGlxScreen, &screen) != 0) return true;
    // The lookup hands out an entry for any name: the list says what works.
    if (!HasExtension(extensions(dpy, screen), "GLX_MESA_copy_sub_buffer")) return true;
    const auto copy =
        reinterpret_cast<GlxCopySubBuffer>(proc(reinterpret_cast<const unsigned char*>("glXCopySubBufferMESA")));
    if (!copy) return true;
    out.showBoxes = [copy, dpy, drawable](SDL_Window*, const std::vector<WindowBox>& shown) {
        const unsigned long current = drawable();
        if (!current) return;
        for (const WindowBox& b : shown) copy(dpy, current, b.x, b.y, b.width, b.height);
    };
    boxes = true;
    return true;
}

// True when the current context is EGL's; fills what it offers.
bool FindEgl(GlWindowSystem& out, bool& age) {
    const Library egl{"libEGL.so.1"};
    const auto context = egl.Get<EglGetCurrentContext>("eglGetCurrentContext");
    if (!context || !context()) return false;
    const auto display = egl.Get<EglGetCurrentDisplay>("eglGetCurrentDisplay");
    const auto surface = egl.Get<EglGetCurrentSurface>("eglGetCurrentSurface");
    const auto queryString = egl.Get<EglQueryString>("eglQueryString");
    const auto querySurface = egl.Get<EglQuerySurface>("eglQuerySurface");
    const auto proc = egl.Get<EglGetProcAddress>("eglGetProcAddress");
    void* dpy = display ? display() : nullptr;
    if (!dpy || !surface || !querySurface || !surface(kEglDraw)) return true;
    out.bufferSize = [querySurface, dpy, surface](SDL_Window*, int& width, int& height) {
        void* surf = surface(kEglDraw);
        return surf && querySurface(dpy, surf, kEglWidth, &width) && querySurface(dpy, surf, kEglHeight, &height) &&
               width > 0 && height > 0;
    };
    const char* list = queryString ? queryString(dpy, kEglExtensions) : nullptr;
    if (!HasExtension(list, "EGL_EXT_buffer_age")) return true;
    EglSwapWithDamage swap = nullptr;
    if (proc && HasExtension(list, "EGL_KHR_swap_buffers_with_damage"))
        swap = reinterpret_cast<EglSwapWithDamage>(proc("eglSwapBuffersWithDamageKHR"));
    if (proc && !swap && HasExtension(list, "EGL_EXT_swap_buffers_with_damage"))
        swap = reinterpret_cast<EglSwapWithDamage>(proc("eglSwapBuffersWithDamageEXT"));
    out.bufferAge = [querySurface, dpy, surface](SDL_Window*) {
        int value = 0;
        void* surf = surface(kEglDraw);
        return surf && querySurface(dpy, surf, kEglBufferAge, &value) ? value : 0;
    };
    out.swapWithDamage = [swap, dpy, surface](SDL_Window* window, const std::vector<WindowBox>& boxes) {
        void* surf = surface(kEglDraw);
        if (!swap || !surf) {
            SDL_GL_SwapWindow(window);
            return;
        }
        std::vector<int> rects;
        rects.reserve(boxes.size() * 4);
        for (const WindowBox& b : boxes) rects.insert(rects.end(), {b.x, b.y, b.width, b.height});
        swap(dpy, surf, rects.data(), static_cast<int>(boxes.size()));
    };
    age = true;
    return true;
}

}  // namespace

GlWindowSystem GlWindowSystem::Find(SDL_Window* window, std::string& name) {
    (void)window;  // the calls work on the current context's drawable, which is the window's
    GlWindowSystem out;
    out.swap = [](SDL_Window* w) { SDL_GL_SwapWindow(w); };
    bool boxes = false, age = false;
    // A context is GLX's or EGL's: only the API whose library has it current is asked anything more.
    if (!FindGlx(out, boxes)) FindEgl(out, age);
    name = boxes ? "GLX_MESA_copy_sub_buffer" : age ? "EGL_EXT_buffer_age" : "whole copy";
    return out;
}

}  // namespace qzgpu
