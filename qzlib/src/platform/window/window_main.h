#pragma once
// The program's one main window and its input, turned into plain records: keys with their
// virtual-key numbers, characters, pointer moves, buttons and the wheel in back-buffer pixels,
// the pointer leaving or resting over the window, activation, the request to close and display
// changes. Main thread only.
#include "platform/window/window_display.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qzwin {

// Modifier bits of a record.
enum ModifierBits : uint32_t {
    kModShift = 0x1,
    kModControl = 0x2,
    kModAlt = 0x4,
    kModExtended = 0x8,  // keys only: the key is an extended key
};

enum MouseButton : int {
    kButtonLeft = 1,
    kButtonMiddle = 2,
    kButtonRight = 3,
    kButtonX1 = 4,
    kButtonX2 = 5,
};

enum class EventKind {
    Close,           // the window was asked to close
    Activate,        // active says which way; only changes are reported
    KeyDown,         // virtualKey, repeat
    KeyUp,
    Char,            // codePoint
    Move,            // x, y
    ButtonDown,      // button, x, y
    ButtonUp,
    Wheel,           // wheel: above zero away from the user
    Leave,           // the pointer left the window
    Hover,           // the pointer rested over the window after RequestHover
    DisplayChanged,  // a display was added, removed or changed
};

struct Event {
    EventKind kind = EventKind::Close;
    int virtualKey = 0;  // never 0 for key records: positions without a key make none
    bool repeat = false;
    int button = 0;
    int wheel = 0;
    uint32_t codePoint = 0;
    bool active = false;
    uint32_t modifiers = 0;  // Shift, Control and Alt held; Extended for extended keys
    int32_t x = 0;           // the pointer in back-buffer pixels (no letterbox offset taken off)
    int32_t y = 0;
};

class MainWindow {
public:
    // Milliseconds the pointer must rest, and how far it may wander (pixels each way), for a hover.
    static constexpr uint32_t kHoverMs = 400;
    static constexpr int32_t kHoverSlack = 2;

    MainWindow() = default;
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Makes the window (OpenGL capable, not resizable) with a client area of the size, or over the
    // whole desktop. False with the reason when it cannot be made.
    bool Create(const std::string& title, uint32_t width, uint32_t height, bool fullscreen, std::string* error);
    void Destroy();
    bool IsCreated() const { return window_ != nullptr; }
    // The SDL_Window* for the GPU device.
    void* NativeHandle() const { return window_; }
    uint32_t Id() const { return id_; }

    void SetTitle(const std::string& title);
    // The title the window system shows; empty without a window.
    std::string Title() const;
    // Restores a minimised window and brings it to the front (another start asked for it).
    void Raise();
    // Full screen covers the desktop at its own resolution; windowed keeps the client size.
    bool SetFullscreen(bool fullscreen);
    bool IsFullscreen() const;
    void SetClientSize(uint32_t width, uint32_t height);
    void GetClientSize(uint32_t& width, uint32_t& height) const;
    // The frame around the client area, or the typical one when the window system does not say.
    FrameMetrics GetFrameMetrics() const;

    // The refresh rate (Hz) of the display the window is on; 0 without a window or when the
    // system does not say.
    uint32_t RefreshRate() const;

    // The back buffer's size, which pointer positions are mapped to.
    void SetBackBufferSize(uint32_t width, uint32_t height);

    // Appends the records of every waiting event. Pointer capture follows the buttons held.
    void PollEvents(std::vector<Event>& out);
    // One hover record when the pointer next rests over the window; false without a window.
    bool RequestHover();
    // Where the pointer is now, in back-buffer pixels.
    void PointerPosition(int32_t& x, int32_t& y) const;
    // Lets the pointer go while buttons are held; the buttons' releases still arrive.
    void ReleaseCapture();

private:
    void Map(int32_t x, int32_t y, int32_t& outX, int32_t& outY) const;
    void ArmHover(int32_t x, int32_t y);

    void* window_ = nullptr;  // SDL_Window*
    uint32_t id_ = 0;
    uint32_t backWidth_ = 0;
    uint32_t backHeight_ = 0;
    uint32_t buttonsDown_ = 0;
    bool active_ = false;
    bool hoverArmed_ = false;
    bool pointerInside_ = false;
    int32_t restX_ = 0, restY_ = 0;  // window pixels
    int32_t lastX_ = 0, lastY_ = 0;  // window pixels
    uint64_t restSince_ = 0;
};

// The Shift, Control and Alt keys held now.
uint32_t ModifierState();

// The system clipboard. Failures answer false; GetClipboardText gives the empty text when the
// clipboard holds none.
bool SetClipboardText(const std::string& text);
bool GetClipboardText(std::string& text);
// Puts the input method's candidate window beside this rectangle of the window, in pixels.
void SetTextInputRect(int x, int y, int width, int height);
// The last failure's reason from the window system.
std::string LastError();

// The system's own pointer image, shown or hidden.
void ShowSystemCursor(bool show);
// Back to the system's arrow after an image of the program's.
void SetArrowCursor();

// Appends the code points of UTF-8 text; malformed bytes are skipped.
void DecodeUtf8(const char* text, std::vector<uint32_t>& out);

}  // namespace qzwin
