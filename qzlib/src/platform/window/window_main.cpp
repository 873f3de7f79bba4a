/*
 * Owns one SDL window and turns SDL's event queue into Event records for the caller. Create brings
 * up video and makes the window, PollEvents drains the queue, and Destroy undoes the window; most
 * methods do nothing or give an empty answer without one. Pointer coordinates are kept in window
 * pixels and pass through Map on their way into a record, so they follow both the current client
 * size and the back-buffer size. Held buttons, the hover timer and the active flag live in the
 * object between polls. The free functions below wrap SDL's modifier, clipboard, text input and
 * cursor calls.
 */
#include "platform/window/window_main.h"

#include "platform/os/os_clock.h"
#include "platform/os/os_display_connection.h"
#include "platform/window/window_keys.h"

#include <SDL.h>

#include <cstdlib>

namespace qzwin {

namespace {

SDL_Window* Sdl(void* window) { return static_cast<SDL_Window*>(window); }

// Each KMOD mask covers the left and the right key. Lock states such as Caps Lock are dropped, and
// kModExtended is not set here because it belongs to a key, not to the modifier state.
uint32_t ModifiersOf(uint16_t mod) {
    uint32_t bits = 0;
    if (mod & KMOD_SHIFT) bits |= kModShift;
    if (mod & KMOD_CTRL) bits |= kModControl;
    if (mod & KMOD_ALT) bits |= kModAlt;
    return bits;
}

// The virtual-key numbers of these four equal their ASCII control codes (13, 27, 8 and 9), which
// is why PollEvents can use the number directly as a code point.
bool IsCharacterKey(int vk) { return vk == kVkEnter || vk == kVkEscape || vk == kVkBackspace || vk == kVkTab; }

// Full screen over the desktop is the window manager's work; without one the window keeps its
// place and size while SDL reports the desktop's, and frames scaled for the desktop land in a
// smaller window. A full-screen window is therefore placed over the whole display first.
bool DisplayBounds(int display, SDL_Rect& bounds) {
    // SDL answers a negative index when it cannot tell a window's display; display 0 is used then.
    // An empty rectangle counts as a failure, so a window is not sized to nothing.
    return SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0;
}

}  // namespace

MainWindow::~MainWindow() { Destroy(); }

bool MainWindow::Create(const std::string& title, uint32_t width, uint32_t height, bool fullscreen,
                        std::string* error) {
    // An earlier window goes first, so a failed Create leaves the object without any window.
    Destroy();
    if (!InitVideo(error)) return false;
    const qzos::DisplayCall call;
    // SDL unloads the GL library with the last GL window, and the driver does not free all it
    // allocated: load it once more and keep it for the life of the process.
    static const bool glLibraryPinned = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)glLibraryPinned;
    // Frames are drawn straight into the window: its visual needs the depth our buffers have.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // SDL reads the GL attributes while it creates a window, so they have to be set before
    // SDL_CreateWindow to have an effect on this one.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    int w = static_cast<int>(width), h = static_cast<int>(height);
    SDL_Rect bounds;
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // If the bounds cannot be read, the window is still made full screen, starting from the
        // requested size and a position SDL chooses.
        if (DisplayBounds(0, bounds)) {
            x = bounds.x;
            y = bounds.y;
            w = bounds.w;
            h = bounds.h;
        }
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
    if (!window) {
        if (error) *error = SDL_GetError();
        return false;
    }
    window_ = window;
    id_ = SDL_GetWindowID(window);
    // The back buffer takes the requested size even in full screen, where the window itself covers
    // the display; Map bridges the two.
    backWidth_ = width;
    backHeight_ = height;
    buttonsDown_ = 0;
    hoverArmed_ = false;
    pointerInside_ = false;
    // The program counts as active from its start until the window system says otherwise.
    active_ = true;
    // SDL sends SDL_TEXTINPUT events only while text input is on, and PollEvents gets its ordinary
    // characters from them.
    SDL_StartTextInput();
    return true;
}

// A repeated call returns at once, so Create and the destructor can both call it unconditionally.
// The mouse capture is given up while the window still exists, and clearing id_ keeps events still
// queued for the old window from matching.
void MainWindow::Destroy() {
    if (!window_) return;
    const qzos::DisplayCall call;
    if (buttonsDown_) SDL_CaptureMouse(SDL_FALSE);
    SDL_DestroyWindow(Sdl(window_));
    window_ = nullptr;
    id_ = 0;
    buttonsDown_ = 0;
    hoverArmed_ = false;
}

void MainWindow::ReleaseCapture() {
    // buttonsDown_ stays as it is, so later releases still clear their bits. Capture is not taken
    // again until every button is up and a new first press arrives.
    if (window_ && buttonsDown_) SDL_CaptureMouse(SDL_FALSE);
}

void MainWindow::SetTitle(const std::string& title) {
    const qzos::DisplayCall call;
    if (window_) SDL_SetWindowTitle(Sdl(window_), title.c_str());
}

std::string MainWindow::Title() const {
    const char* title = window_ ? SDL_GetWindowTitle(Sdl(window_)) : nullptr;
    return title ? title : "";
}

void MainWindow::Raise() {
    if (!window_) return;
    const qzos::DisplayCall call;
    SDL_RestoreWindow(Sdl(window_));
    SDL_RaiseWindow(Sdl(window_));
}

bool MainWindow::SetFullscreen(bool fullscreen) {
    if (!window_) return false;
    const qzos::DisplayCall call;
    SDL_Rect bounds;
    // The window is moved and resized only on the way from windowed to full screen. When the
    // bounds are unknown, the switch is tried without this step.
    if (fullscreen && !IsFullscreen() && DisplayBounds(SDL_GetWindowDisplayIndex(Sdl(window_)), bounds)) {
        SDL_SetWindowPosition(Sdl(window_), bounds.x, bounds.y);
        SDL_SetWindowSize(Sdl(window_), bounds.w, bounds.h);
    }
    return SDL_SetWindowFullscreen(Sdl(window_), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool MainWindow::IsFullscreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this one test finds
    // both kinds of full screen.
    return window_ && (SDL_GetWindowFlags(Sdl(window_)) & SDL_WINDOW_FULLSCREEN) != 0;
}

void MainWindow::SetClientSize(uint32_t width, uint32_t height) {
    const qzos::DisplayCall call;
    if (window_) SDL_SetWindowSize(Sdl(window_), static_cast<int>(width), static_cast<int>(height));
}

// Without a window both sizes are 0. The unit is SDL's window coordinates, the same as in mouse
// events, which is what lets Map scale one by the other.
void MainWindow::GetClientSize(uint32_t& width, uint32_t& height) const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(Sdl(window_), &w, &h);
    width = static_cast<uint32_t>(w > 0 ? w : 0);
    height = static_cast<uint32_t>(h > 0 ? h : 0);
}

FrameMetrics MainWindow::GetFrameMetrics() const {
    int top = 0, left = 0, bottom = 0, right = 0;
    // Four zero borders are taken as "not known" and lead to the default too. Otherwise left 1,
    // right 1, top 28 and bottom 1 give 2 across and 29 down.
    if (window_ && SDL_GetWindowBordersSize(Sdl(window_), &top, &left, &bottom, &right) == 0 &&
        (top | left | bottom | right) != 0)
        return {static_cast<uint32_t>(left + right), static_cast<uint32_t>(top + bottom)};
    return DefaultFrameMetrics();
}

uint32_t MainWindow::RefreshRate() const {
    if (!window_)
        return 0;
    SDL_DisplayMode mode{};
    // SDL uses a refresh rate of 0 for "unspecified", so a successful call alone is not enough.
    // The window's own mode is asked first, then the current mode of its display.
    if (SDL_GetWindowDisplayMode(Sdl(window_), &mode) == 0 && mode.refresh_rate > 0)
        return static_cast<uint32_t>(mode.refresh_rate);
    const int display = SDL_GetWindowDisplayIndex(Sdl(window_));
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return static_cast<uint32_t>(mode.refresh_rate);
    return 0;
}

void MainWindow::SetBackBufferSize(uint32_t width, uint32_t height) {
    backWidth_ = width;
    backHeight_ = height;
}

void MainWindow::Map(int32_t x, int32_t y, int32_t& outX, int32_t& outY) const {
    uint32_t w = 0, h = 0;
    GetClientSize(w, h);
    MapWindowToBackBuffer(x, y, w, h, backWidth_, backHeight_, outX, outY);
}

void MainWindow::PointerPosition(int32_t& x, int32_t& y) const {
    int wx = lastX_, wy = lastY_;
    // SDL_GetMouseState answers relative to the window that has the mouse focus. When that is not
    // ours, the last position seen in a motion or button event is used.
    if (window_ && SDL_GetMouseFocus() == Sdl(window_)) SDL_GetMouseState(&wx, &wy);
    Map(wx, wy, x, y);
}

bool MainWindow::RequestHover() {
    if (!window_) return false;
    // Asking again while a hover is pending starts the wait over from the last known position.
    ArmHover(lastX_, lastY_);
    return true;
}

void MainWindow::ArmHover(int32_t x, int32_t y) {
    hoverArmed_ = true;
    restX_ = x;
    restY_ = y;
    restSince_ = qzos::MonotonicMs();
}

// Focus changes are folded into one result per call: lost and regained within the same poll gives
// no Activate record. Activate and Hover are added after the queue is empty, so they come behind
// the records of the other events.
void MainWindow::PollEvents(std::vector<Event>& out) {
    const qzos::DisplayCall call;
    const bool activeBefore = active_;
    bool activeAfter = active_;
    bool activationSeen = false;
    bool closeSeen = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        Event e;
        switch (ev.type) {
        case SDL_QUIT:
            // SDL sends SDL_QUIT as well when its last window is closed; closeSeen keeps the pair
            // to one Close record per poll.
            if (!closeSeen) {
                e.kind = EventKind::Close;
                out.push_back(e);
                closeSeen = true;
            }
            break;
        case SDL_WINDOWEVENT:
            if (!window_ || ev.window.windowID != id_) break;
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                if (!closeSeen) {
                    e.kind = EventKind::Close;
                    out.push_back(e);
                    closeSeen = true;
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                activeAfter = true;
                activationSeen = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED:
                activeAfter = false;
                activationSeen = true;
                break;
            case SDL_WINDOWEVENT_ENTER:
                pointerInside_ = true;
                break;
            case SDL_WINDOWEVENT_LEAVE:
                pointerInside_ = false;
                // Leaving cancels a pending hover. Coming back does not arm it again; that takes a
                // new RequestHover.
                hoverArmed_ = false;
                e.kind = EventKind::Leave;
                PointerPosition(e.x, e.y);
                out.push_back(e);
                break;
            default:
                break;
            }
            break;
        case SDL_DISPLAYEVENT:
            e.kind = EventKind::DisplayChanged;
            out.push_back(e);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // An id of 0 means SDL tied the event to no window, and it is accepted. The text,
            // motion, button and wheel cases follow the same rule.
            if (ev.key.windowID != 0 && ev.key.windowID != id_) break;
            const int scancode = static_cast<int>(ev.key.keysym.scancode);
            e.virtualKey = VirtualKeyFromScancode(scancode);
            if (e.virtualKey == 0) break;  // no key at that position: nothing to report
            e.kind = ev.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
            e.repeat = ev.key.repeat != 0;
            // Key records use the modifiers stored in the event itself; the other records ask
            // ModifierState while the queue is being read.
            e.modifiers = ModifiersOf(ev.key.keysym.mod) | (IsExtendedScancode(scancode) ? kModExtended : 0u);
            PointerPosition(e.x, e.y);
            out.push_back(e);
            // Text input leaves these four out; typed with Alt alone they are commands, not text.
            const bool systemKey = (e.modifiers & kModAlt) && !(e.modifiers & kModControl);
            // Repeats pass too, so a held Backspace keeps producing characters. Alt+Enter gives
            // only its KeyDown, while Control+Alt+Enter also gives a Char.
            if (e.kind == EventKind::KeyDown && IsCharacterKey(e.virtualKey) && !systemKey) {
                Event c = e;
                c.kind = EventKind::Char;
                c.codePoint = static_cast<uint32_t>(e.virtualKey);
                // The extended bit goes as well, so keypad Enter and main Enter produce the same
                // Char record.
                c.modifiers = e.modifiers & (kModShift | kModControl);
                c.virtualKey = 0;
                c.repeat = false;
                out.push_back(c);
            }
            break;
        }
        case SDL_TEXTINPUT: {
            if (ev.text.windowID != 0 && ev.text.windowID != id_) break;
            std::vector<uint32_t> points;
            DecodeUtf8(ev.text.text, points);
            // One text event can hold several code points, for example from an input method; each
            // becomes its own Char record.
            for (uint32_t cp : points) {
                if (cp < 0x20 || cp == 0x7F) continue;  // control characters come from keys
                e.kind = EventKind::Char;
                e.codePoint = cp;
                e.modifiers = ModifierState() & (kModShift | kModControl);
                PointerPosition(e.x, e.y);
                out.push_back(e);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (ev.motion.windowID != 0 && ev.motion.windowID != id_) break;
            lastX_ = ev.motion.x;
            lastY_ = ev.motion.y;
            pointerInside_ = true;
            // The distance is measured from the resting point, not from the previous event, so
            // slow drift adds up. Resting at x = 100, a move to 102 keeps the timer running; 103
            // restarts it with 103 as the new resting point.
            if (hoverArmed_ && (std::abs(lastX_ - restX_) > kHoverSlack || std::abs(lastY_ - restY_) > kHoverSlack))
                ArmHover(lastX_, lastY_);
            e.kind = EventKind::Move;
            e.modifiers = ModifierState() & (kModShift | kModControl);
            Map(ev.motion.x, ev.motion.y, e.x, e.y);
            out.push_back(e);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.windowID != 0 && ev.button.windowID != id_) break;
            // Limiting the number to 1 to 5 also keeps the shift below within the 32 bits.
            if (ev.button.button < kButtonLeft || ev.button.button > kButtonX2) break;
            const uint32_t bit = 1u << ev.button.button;
            const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            // The pointer stays ours while any button is held, so a drag ends where it began.
            if (down) {
                // Only the first press captures and only the last release frees. Left down, right
                // down, left up takes buttonsDown_ through 2, 10 and 8, still captured; right up
                // makes it 0.
                if (buttonsDown_ == 0 && window_) SDL_CaptureMouse(SDL_TRUE);
                buttonsDown_ |= bit;
            } else {
                buttonsDown_ &= ~bit;
                if (buttonsDown_ == 0 && window_) SDL_CaptureMouse(SDL_FALSE);
            }
            lastX_ = ev.button.x;
            lastY_ = ev.button.y;
            e.kind = down ? EventKind::ButtonDown : EventKind::ButtonUp;
            e.button = ev.button.button;
            e.modifiers = ModifierState() & (kModShift | kModControl);
            Map(ev.button.x, ev.button.y, e.x, e.y);
            out.push_back(e);
            break;
        }
        case SDL_MOUSEWHEEL:
            if (ev.wheel.windowID != 0 && ev.wheel.windowID != id_) break;
            e.kind = EventKind::Wheel;
            // A flipped wheel reports its values with the sign reversed; negating them keeps
            // "above zero is away from the user" true for either direction setting.
            e.wheel = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
            e.modifiers = ModifierState() & (kModShift | kModControl);
            PointerPosition(e.x, e.y);
            out.push_back(e);
            break;
        default:
            break;
        }
    }
    if (activationSeen && activeAfter != activeBefore) {
        active_ = activeAfter;
        Event e;
        e.kind = EventKind::Activate;
        e.active = activeAfter;
        out.push_back(e);
    }
    // The time is checked only here, so the record comes with the first poll at or after 400 ms: a
    // poll at 399 ms gives nothing. Disarming makes each request good for one record.
    if (hoverArmed_ && pointerInside_ && qzos::MonotonicMs() - restSince_ >= kHoverMs) {
        hoverArmed_ = false;
        Event e;
        e.kind = EventKind::Hover;
        e.modifiers = ModifierState() & (kModShift | kModControl);
        // The record carries the resting point, from which the pointer may since have wandered by
        // up to kHoverSlack.
        Map(restX_, restY_, e.x, e.y);
        out.push_back(e);
    }
}

uint32_t ModifierState() { return ModifiersOf(static_cast<uint16_t>(SDL_GetModState())); }

bool SetClipboardText(const std::string& text) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // Setting the error by hand gives LastError a reason that fits this failure rather than an
        // older one.
        SDL_SetError("no video system");
        return false;
    }
    return SDL_SetClipboardText(text.c_str()) == 0;
}

bool GetClipboardText(std::string& text) {
    text.clear();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_SetError("no video system");
        return false;
    }
    // SDL does not clear its error on success, so an old message would make an empty clipboard
    // look like a failure in the test at the end.
    SDL_ClearError();
    char* got = SDL_GetClipboardText();
    if (!got) return false;
    text = got;
    // The text is SDL's allocation and has to go back through SDL_free once it is copied.
    SDL_free(got);
    // SDL answers the empty text both for an empty clipboard and for a failure.
    return !text.empty() || SDL_GetError()[0] == '\0';
}

void SetTextInputRect(int x, int y, int width, int height) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Rect rect{x, y, width, height};
    SDL_SetTextInputRect(&rect);
}

// The text stays after later successes, so it means something only right after a call that
// reported failure.
std::string LastError() { return SDL_GetError(); }

void ShowSystemCursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SetArrowCursor() {
    // The check comes before the static is initialised; otherwise a call made too early could fix
    // a null cursor for the life of the process.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    static SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (arrow) SDL_SetCursor(arrow);
}

// Reads a lead byte, then folds in six bits from each following byte. E2 82 AC starts with 2,
// becomes 0x82 and ends as 0x20AC.
void DecodeUtf8(const char* text, std::vector<uint32_t>& out) {
    if (!text) return;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char lead = *p;
        uint32_t cp = 0;
        int extra = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            extra = 3;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up, cannot start a character
            // and is skipped alone.
            ++p;
            continue;
        }
        int i = 1;
        for (; i <= extra; ++i) {
            // The terminating zero fails this test too, so a sequence cut off by the end of the
            // text is not read past it.
            if ((p[i] & 0xC0) != 0x80) break;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (i <= extra) {  // cut short: skip the lead byte only
            ++p;
            continue;
        }
        p += extra + 1;
        static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // Drops values written with more bytes than they need, surrogates and values beyond
        // Unicode's range. C0 80 decodes to 0, below the two-byte minimum of 0x80. The pointer has
        // already moved on, so the whole sequence is skipped.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
        out.push_back(cp);
    }
}

}  // namespace qzwin
