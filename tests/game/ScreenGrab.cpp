/*
 * Copies the X root window into an image over a display connection that lives for one call, going
 * from window size to snapshot to colour-mask check to pixel copy.
 */
#include "game/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qzgametest {

// `out` is replaced only once the snapshot proves readable, so on false it keeps its earlier
// contents.
bool GrabScreen(qztest::Image& out) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XImage* image = nullptr;
    if (XGetWindowAttributes(display, root, &attributes) && attributes.width > 0 && attributes.height > 0)
        image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // Only the usual true-colour layout is read; anything else counts as unreadable.
    const bool readable = image && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                          image->blue_mask == 0xFF;
    if (readable) {
        out = qztest::Image(static_cast<uint32_t>(image->width), static_cast<uint32_t>(image->height));
        // XGetPixel hides the image's byte order and row padding; the unused top byte is forced
        // opaque, so 0x00123456 is stored as 0xFF123456.
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                out.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) =
                    0xFF000000u | static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    }
    // Also frees a snapshot whose masks were rejected.
    if (image)
        XDestroyImage(image);
    XCloseDisplay(display);
    return readable;
}

} // namespace qzgametest
