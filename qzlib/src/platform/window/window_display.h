#pragma once
// The display: starting the video system, the desktop, the list of display modes, and the
// geometry of a letterboxed full screen and of a window that must fit the desktop.
#include "platform/os/os_display_connection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qzwin {

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t refreshRate = 0;  // 0 when the system does not say
};

// Starts the video system once. False with the reason when there is no display at all.
bool InitVideo(std::string* error);

// The exit code of a process that found no display to show itself on.
constexpr int kNoDisplayExitCode = 4;
// Starts the video system on a display that shows something: false, with the reason, when there
// is none, or when SDL settled for its offscreen or dummy driver without SDL_VIDEODRIVER asking
// for it (then the video system is stopped again).
bool OpenDisplay(std::string* why);

// True when the program runs on SDL's offscreen or dummy video driver because SDL_VIDEODRIVER
// asked for it (a headless run), not as SDL's fallback without a display.
bool IsHeadlessByRequest();

// The exit code of a process whose connection to the window system died.
constexpr int kDisplayLostExitCode = qzos::kDisplayLostExitCode;
// Called when the connection to the X server is lost for good (the server went away), at any
// moment from the start of the video system on. The process then ends at once with
// kDisplayLostExitCode, without its exit handlers, which would wait on the dead connection for
// ever: the handler says why first.
void SetDisplayLostHandler(void (*handler)());

// The primary display's desktop resolution; false (and zeros) without a display. These queries
// start the video system when nothing has yet.
bool DesktopSize(uint32_t& width, uint32_t& height);

// Every mode the display offers; modes the system reports without a size or depth are left out.
std::vector<DisplayMode> ListDisplayModes(int display = 0);

struct Size {
    uint32_t width = 0;
    uint32_t height = 0;
};

struct Offset {
    int32_t x = 0;
    int32_t y = 0;
};

// The back buffer of a letterboxed full screen: the game size widened or heightened to the
// desktop's shape when the two shapes differ by more than 0.05; the game size otherwise.
Size LetterboxBackBuffer(uint32_t desktopWidth, uint32_t desktopHeight, uint32_t gameWidth, uint32_t gameHeight);

// Where the game area starts when it is centred in the back buffer; (0, 0) when it does not fit.
Offset LetterboxOffset(uint32_t backWidth, uint32_t backHeight, uint32_t gameWidth, uint32_t gameHeight);

// What a window's frame adds around its client area.
struct FrameMetrics {
    uint32_t horizontal = 0;  // both side borders together
    uint32_t vertical = 0;    // top and bottom borders and the caption together
};

// A typical decorated frame, for when the window system does not tell.
FrameMetrics DefaultFrameMetrics();

// Whether a window of the client size, with its frame, fits strictly inside the desktop.
bool WindowFits(uint32_t desktopWidth, uint32_t desktopHeight, const FrameMetrics& frame, uint32_t width,
                uint32_t height);

// Window pixels to back-buffer pixels: the back buffer is stretched over the whole window.
void MapWindowToBackBuffer(int32_t x, int32_t y, uint32_t windowWidth, uint32_t windowHeight, uint32_t backWidth,
                           uint32_t backHeight, int32_t& outX, int32_t& outY);

}  // namespace qzwin
