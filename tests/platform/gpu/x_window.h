#pragma once
// An SDL window on X as the X server holds it: its pixels, and a resize made from a connection of
// its own, as a window manager makes one (SDL hears of it when it next reads its events).
#include "platform/gpu/golden_image.h"

struct SDL_Window;

namespace qztest {

// False when the window is not on X or cannot be read. Waits until the server did what the
// window's connection asked.
bool ReadXWindow(SDL_Window* window, Image& out);

// False when the window is not on X.
bool ResizeXWindowFromOutside(SDL_Window* window, uint32_t width, uint32_t height);

}  // namespace qztest
