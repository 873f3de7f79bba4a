#pragma once
// What the X server shows: the root window's pixels, as a viewer of the screen sees the game
// (after the window system placed the window and the device presented into it).

#include "platform/gpu/golden_image.h"

namespace qzgametest {

// False when there is no X display ($DISPLAY) or the screen cannot be read.
bool GrabScreen(qztest::Image& out);

} // namespace qzgametest
