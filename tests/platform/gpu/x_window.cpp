/*
 * Finds the X window behind an SDL window through SDL's window manager info, then either copies
 * its pixels into an Image or resizes it. Both public functions start with XWindowOf and return
 * false when it does. Reading goes over SDL's own connection, while resizing goes over a second
 * one that is opened once and shared by later calls.
 */
#include "platform/gpu/x_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qztest {

namespace {

bool XWindowOf(SDL_Window* window, Display*& display, Window& xwindow) {
    SDL_SysWMinfo info;
    // SDL reads this version to learn which struct layout the caller was built with, so it must be
    // set before the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return display && xwindow;
}

}  // namespace

bool ReadXWindow(SDL_Window* window, Image& out) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!XWindowOf(window, display, xwindow)) return false;
    // False leaves the queued events in place, for SDL still has to read them.
    XSync(display, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes) || attributes.width <= 0 || attributes.height <= 0)
        return false;
    XImage* image = XGetImage(display, xwindow, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // Only the usual true-colour layout is read.
    const bool readable =
        image && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    if (readable) {
        out = Image(static_cast<uint32_t>(image->width), static_cast<uint32_t>(image->height));
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                out.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) =
                    0xFF000000u | static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    }
    if (image) XDestroyImage(image);
    return readable;
}

bool ResizeXWindowFromOutside(SDL_Window* window, uint32_t width, uint32_t height) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!XWindowOf(window, display, xwindow)) return false;
    // Kept for the run: a connection of the test's own.
    static Display* outside = XOpenDisplay(nullptr);
    if (!outside) return false;
    XResizeWindow(outside, xwindow, width, height);
    // Without this wait the request could still sit in the connection's output buffer on return.
    XSync(outside, False);
    return true;
}

}  // namespace qztest
