#include "platform/window/window_display.h"

#include "platform/os/os_display_connection.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qzwin {

namespace {

// Xlib's I/O error handler: the connection is gone and Xlib would call exit() after it, whose
// handlers then wait on that connection. Never returns.
extern "C" int OnDisplayConnectionLost(void*) { qzos::EndForLostDisplay(); }

// SDL loads Xlib at run time: the handler is set through the library it uses, loaded here first
// so that the handler is in place before SDL's first call, and set again after SDL's own.
void WatchXlib() {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!xlib) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(&OnDisplayConnectionLost);
    // Kept loaded: the handler must outlive every display SDL opens.
}

bool IsFallbackDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

void SetDisplayLostHandler(void (*handler)()) { qzos::SetDisplayLostHandler(handler); }

bool IsHeadlessByRequest() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!IsFallbackDriver(driver)) return false;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked && std::strstr(asked, driver) != nullptr;
}

bool InitVideo(std::string* error) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The watch comes first: the server may go while SDL talks to it.
    WatchXlib();
    qzos::GuardDisplayFaults();
    bool ready = false;
    {
        const qzos::DisplayCall call;
        ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        qzos::RecordDisplayConnections();
    }
    if (!ready) {
        if (error) *error = SDL_GetError();
        return false;
    }
    WatchXlib();
    if (SDL_GetNumVideoDisplays() < 1) {
        if (error) *error = "no display found";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

bool OpenDisplay(std::string* why) {
    std::string error;
    if (!InitVideo(&error)) {
        if (why) *why = error;
        return false;
    }
    if (!IsFallbackDriver(SDL_GetCurrentVideoDriver()) || IsHeadlessByRequest()) return true;
    // SDL settled for a video driver that shows nothing, and nobody asked for it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (why) {
        const char* display = std::getenv("DISPLAY");
        *why = display && *display ? std::string("no X server could be opened at DISPLAY \"") + display + "\""
                                   : std::string("DISPLAY is not set");
    }
    return false;
}

bool DesktopSize(uint32_t& width, uint32_t& height) {
    width = height = 0;
    if (!InitVideo(nullptr)) return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return false;
    width = static_cast<uint32_t>(mode.w);
    height = static_cast<uint32_t>(mode.h);
    return true;
}

std::vector<DisplayMode> ListDisplayModes(int display) {
    std::vector<DisplayMode> modes;
    if (!InitVideo(nullptr)) return modes;
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
        // Padded formats (24-bit colour in 32-bit words) count as their word size.
        const uint32_t bits = SDL_BYTESPERPIXEL(mode.format) * 8u;
        if (mode.w <= 0 || mode.h <= 0 || bits == 0) continue;
        modes.push_back({static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h), bits,
                         static_cast<uint32_t>(mode.refresh_rate > 0 ? mode.refresh_rate : 0)});
    }
    return modes;
}

Size LetterboxBackBuffer(uint32_t desktopWidth, uint32_t desktopHeight, uint32_t gameWidth, uint32_t gameHeight) {
    Size size{gameWidth, gameHeight};
    if (desktopWidth == 0 || desktopHeight == 0 || gameWidth == 0 || gameHeight == 0) return size;
    const float desktopAspect = static_cast<float>(desktopWidth) / static_cast<float>(desktopHeight);
    const float gameAspect = static_cast<float>(gameWidth) / static_cast<float>(gameHeight);
    if (desktopAspect > gameAspect + 0.05f)
        size.width = static_cast<uint32_t>(uint64_t{desktopWidth} * gameHeight / desktopHeight);
    else if (desktopAspect < gameAspect - 0.05f)
        size.height = static_cast<uint32_t>(uint64_t{desktopHeight} * gameWidth / desktopWidth);
    return size;
}

Offset LetterboxOffset(uint32_t backWidth, uint32_t backHeight, uint32_t gameWidth, uint32_t gameHeight) {
    const int64_t x = (static_cast<int64_t>(backWidth) - static_cast<int64_t>(gameWidth)) / 2;
    const int64_t y = (static_cast<int64_t>(backHeight) - static_cast<int64_t>(gameHeight)) / 2;
    if (x < 0 || y < 0) return {};
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

FrameMetrics DefaultFrameMetrics() {
    // Edge and sizing frame on each side, plus a caption bar.
    return {2 * (2 + 4), 2 * (2 + 4) + 23};
}

bool WindowFits(uint32_t desktopWidth, uint32_t desktopHeight, const FrameMetrics& frame, uint32_t width,
                uint32_t height) {
    // Signed: a frame wider than a tiny desktop must not wrap round into a huge free space.
    const int64_t freeWidth = static_cast<int64_t>(desktopWidth) - frame.horizontal;
    const int64_t freeHeight = static_cast<int64_t>(desktopHeight) - frame.vertical;
    return freeWidth > static_cast<int64_t>(width) && freeHeight > static_cast<int64_t>(height);
}

void MapWindowToBackBuffer(int32_t x, int32_t y, uint32_t windowWidth, uint32_t windowHeight, uint32_t backWidth,
                           uint32_t backHeight, int32_t& outX, int32_t& outY) {
    if (windowWidth == 0 || windowHeight == 0 || backWidth == 0 || backHeight == 0 ||
        (windowWidth == backWidth && windowHeight == backHeight)) {
        outX = x;
        outY = y;
        return;
    }
    // Floor keeps positions left of or above the window (a drag while the pointer is captured)
    // below zero.
    const double fx = static_cast<double>(x) * backWidth / windowWidth;
    const double fy = static_cast<double>(y) * backHeight / windowHeight;
    outX = static_cast<int32_t>(std::floor(fx));
    outY = static_cast<int32_t>(std::floor(fy));
}

}  // namespace qzwin
