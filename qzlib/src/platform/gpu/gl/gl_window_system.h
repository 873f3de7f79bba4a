#pragma once
// What the window system offers to put the device's frame on the screen, beyond the plain swap:
// showing boxes of the window's back buffer, which then keeps its pixels (GLX_MESA_copy_sub_buffer),
// or the age of the back buffer a swap hands out and a swap told what changed (EGL_EXT_buffer_age
// with swap-with-damage); and the size the driver gives the window's buffer. Tests put doubles of
// drivers here.
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

namespace qzgpu {

// Window pixels, the bottom row 0 (as GL and the window systems count them).
struct WindowBox {
    int x = 0, y = 0, width = 0, height = 0;
};

struct GlWindowSystem {
    // Shows the back buffer; the next frame starts on a back buffer of any age and content.
    std::function<void(SDL_Window*)> swap;
    // Optional: shows these boxes of the back buffer, which keeps its pixels.
    std::function<void(SDL_Window*, const std::vector<WindowBox>&)> showBoxes;
    // Optional, together: the age of the back buffer (1 the frame presented last, 2 the one before,
    // 0 unknown), and a swap whose picture differs from the last only in these boxes.
    std::function<int(SDL_Window*)> bufferAge;
    std::function<void(SDL_Window*, const std::vector<WindowBox>&)> swapWithDamage;
    // Optional: the size the driver gives the window's buffer (false when it cannot tell). Around a
    // size change it differs from SDL's for a while: SDL learns of a new size from its events.
    std::function<bool(SDL_Window*, int& width, int& height)> bufferSize;

    // What the context current on `window` offers; `name` says which way was found.
    static GlWindowSystem Find(SDL_Window* window, std::string& name);
};

}  // namespace qzgpu
