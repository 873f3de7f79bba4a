#pragma once
// The game's display mode as the platform singleton sets it: the root screen is made on first
// use, then the display makes (or resets) the window and the device for the mode. Full-screen and
// letterbox switches come back through here. Main thread only.

#include <cstdint>

namespace OC50 {

// Answers whether the display now has a device for the mode (the display logs why not).
bool SetDisplayMode(uint32_t width, uint32_t height, bool fullscreen, bool letterbox, int multisample);

} // namespace OC50
