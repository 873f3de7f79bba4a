/*
 * Turns the window's records into engine events. Each pump polls the waiting records and passes
 * them one by one to a dispatcher, which filters them, converts positions and modifier bits, and
 * posts the result to the event queue. Some combinations are used up on the way, such as Alt+Enter
 * and Alt+F1, and a playing movie holds back keys, characters, buttons and the wheel. Hover and
 * leave depend on two flags in the platform data, which moves set and a leave clears.
 */
#include "core/engine/TWindowMessages.h"

#include "core/render/TRenderer.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TSettings.h"
#include "core/shell/TWindowEvent.h"
#include "core/engine/TDisplay.h"
#include "core/engine/TEventQueue.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "platform/window/window_keys.h"

#include <vector>

namespace OC50 {

namespace {

// These masks are applied straight to the window's modifier bits, so both sides must use the same
// bit values for Shift, Control and the extended flag. Alt is left out on purpose: OnKey adds it
// for system keys.
constexpr uint32_t kKeyBits = TWindowEvent::kShift | TWindowEvent::kControl | TWindowEvent::kExtended;
constexpr uint32_t kMouseBits = TWindowEvent::kShift | TWindowEvent::kControl;

// Window position to game position: with a letterbox offset of (0, 60), the window point (200,
// 100) becomes (200, 40). A point inside the top bar gets a negative y.
TPoint GamePoint(int32_t x, int32_t y) {
    TPoint offset;
    if (TDisplay* display = TDisplay::GetInstance())
        offset = display->GetLetterboxOffset();
    return TPoint(x - offset.x, y - offset.y);
}

void PostAtOnce(TPlatformData* data, int32_t kind, int32_t code, uint32_t modifiers, TPoint point) {
    TEventQueue::PostEvent(data, kind, code, modifiers, point, false);
}

void PostKey(TPlatformData* data, int virtualKey, bool down, uint32_t modifiers) {
    // A key without an engine code says nothing rather than something another key says.
    if (TWindowMessages::TranslateVirtualKey(virtualKey) == 0)
        return;
    // The translation above serves only as a filter; the queue is given the virtual key itself,
    // not the engine code.
    TEventQueue::PostKeyEvent(data, virtualKey, down, modifiers, false);
}

void ToggleFullscreen(TPlatformData* data) {
    // An embedded game may switch only if its host offers the switch.
    if (data->IsEmbedded() && !HasPortalHostSwitch())
        return;
    TDisplay* display = TDisplay::GetInstance();
    if (!display)
        return;
    display->SetFullscreen(!display->IsFullscreen());
    // The state is read again after the switch, so the event tells which mode was really reached,
    // even if the change was refused.
    TEventQueue::PostEvent(data, TWindowEvent::FullScreen, display->IsFullscreen() ? 1 : 0,
                           TEventQueue::kKeyboardModifiers,
                           TPoint(TEventQueue::kCurrentPointer, TEventQueue::kCurrentPointer), true);
}

// While a movie takes the input, keys, clicks and the wheel are the movie's.
bool MovieTakesInput() {
    const TPlatform* platform = TPlatform::GetInstance();
    const TWindowManager* manager = platform ? platform->GetWindowManager() : nullptr;
    return manager && manager->IsMoviePlaying();
}

void OnKey(TPlatformData* data, const qzwin::Event& event, bool down) {
    // Typed with Alt (and without Control) a key is a system key.
    const bool systemKey = (event.modifiers & qzwin::kModAlt) && !(event.modifiers & qzwin::kModControl);
    uint32_t modifiers = event.modifiers & kKeyBits;
    if (systemKey) {
        if (event.virtualKey == qzwin::kVkEnter) {
            // Held down, the switch would flip back and forth with every repeat.
            if (down && !event.repeat)
                ToggleFullscreen(data);
            // Press, repeat and release all end here, so the game hears nothing of the Enter in
            // Alt+Enter.
            return;
        }
        if (event.virtualKey == qzwin::kVkF1) {
            // The renderer's statistics overlay; a held key toggles once.
            if (down && !event.repeat) {
                if (TRenderer* renderer = TRenderer::PeekInstance())
                    renderer->ToggleStatistics();
            }
            return;
        }
        // Only system keys carry the Alt bit; a key typed with Alt and Control together arrives
        // with Control alone.
        modifiers |= TWindowEvent::kAlt;
    } else if (down && event.virtualKey == qzwin::kVkInsert && (modifiers & ~TWindowEvent::kExtended) != TWindowEvent::kShift) {
        // The extended flag is ignored in the comparison, but Control together with Shift still
        // fails it. Releases are not tested, so a plain Insert sends its key up without a key
        // down.
        return;  // Insert only counts as Shift+Insert, the paste key
    }
    // A movie that takes the input has the keys too; it has no use for them.
    if (MovieTakesInput())
        return;
    PostKey(data, event.virtualKey, down, modifiers);
}

void OnButton(TPlatformData* data, const qzwin::Event& event, bool down) {
    if (MovieTakesInput())
        return;
    // The left button has event kinds of its own. The others share Button and are told apart by
    // code: right 1 down and 0 up, middle 3 and 2, the extra buttons 4 and 5; the wheel continues
    // with 6 and 7.
    int32_t kind = TWindowEvent::Button;
    int32_t code = 0;
    uint32_t modifiers = event.modifiers & kMouseBits;
    switch (event.button) {
    case qzwin::kButtonLeft:
        kind = down ? TWindowEvent::LeftDown : TWindowEvent::LeftUp;
        break;
    case qzwin::kButtonRight:
        code = down ? 1 : 0;
        break;
    case qzwin::kButtonMiddle:
        code = down ? 3 : 2;
        break;
    case qzwin::kButtonX1:
    case qzwin::kButtonX2:
        // The extra buttons have one code each and no room for a release, so only the press is
        // posted.
        if (!down)
            return;
        code = event.button == qzwin::kButtonX1 ? 4 : 5;
        modifiers = TEventQueue::kKeyboardModifiers;
        break;
    default:
        return;
    }
    PostAtOnce(data, kind, code, modifiers, GamePoint(event.x, event.y));
}

} // namespace

int TWindowMessages::TranslateVirtualKey(int vk) {
    // F1 to F12 run upwards from -100: 112 gives -100 and 123 gives -89.
    if (vk >= 112 && vk <= 123)
        return -100 + (vk - 112);
    // Without this range F13 to F24 would reach the default case and be reported under their own
    // numbers.
    if (vk >= 124 && vk <= 135)
        return 0;
    // The number pad gives the same codes as the digit row: 101 becomes '5', which is 53, just as
    // key 53 does through the default case.
    if (vk >= 96 && vk <= 105)
        return '0' + (vk - 96);
    switch (vk) {
    case 13: return 13;
    case 27: return 27;
    case 9: return 9;
    case 8: return 8;
    // Arrows, paging, Insert and the modifier keys get negative codes, which cannot collide with
    // the positive character codes.
    case 38: return -128;
    case 40: return -127;
    case 37: return -126;
    case 39: return -125;
    case 45: return -124;
    case 33: return -123;
    case 34: return -122;
    case 16: return -121;
    case 17: return -120;
    case 18: return -119;
    case 46: return -1;
    case 106: return '*';
    case 107:
    case 187: return '+';
    case 108: return 10;
    case 109:
    case 189: return '-';
    case 110:
    case 190: return '.';
    case 111:
    case 191: return '/';
    case 186: return ';';
    case 188: return ',';
    case 192: return '`';
    case 219: return '[';
    case 220: return '\\';
    case 221: return ']';
    case 222: return '\'';
    // Keys whose own number is another key's code (Print Screen would read as ",", the
    // Windows keys as "[" and "\", the menu key as "]") have none.
    case 10:
    case 42:
    case 43:
    case 44:
    case 47:
    case 59:
    case 91:
    case 92:
    case 93:
        return 0;
    default:
        // Letters and digits pass unchanged, as 65 for 'A'; zero, negative numbers and those above
        // 255 have no code.
        return (vk > 0 && vk <= 255) ? vk : 0;
    }
}

bool TWindowMessages::TrackMouseHover() {
    TDisplay* display = TDisplay::GetInstance();
    return display && display->GetWindow().RequestHover();
}

void TWindowMessages::MsgProc(TPlatformData* data, const qzwin::Event& event) {
    if (!data || !TPlatform::GetInstance())
        return;
    // Stands in for a position in events that bring none of their own.
    const TPoint current(TEventQueue::kCurrentPointer, TEventQueue::kCurrentPointer);
    switch (event.kind) {
    case qzwin::EventKind::Close:
        // A movie over the game ends with the close request, before the game hears of it.
        if (TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager())
            if (TWindowScript* script = manager->GetScript())
                script->StopMovies();
        // Closing is only announced here; nothing in this handler ends the program.
        TEventQueue::PostEvent(data, TWindowEvent::Close, 0, TEventQueue::kKeyboardModifiers, current, true);
        break;
    case qzwin::EventKind::Activate:
        TEventQueue::SetActive(data, event.active);
        break;
    case qzwin::EventKind::DisplayChanged: {
        // Full screen is forced only on a windowed display that no longer allows a window, and
        // only while the setting does not insist on windows.
        TDisplay* display = TDisplay::GetInstance();
        if (display && !display->IsFullscreen() && !GetSettingBool("alwaysallowwindowed") &&
            !display->IsWindowedAllowed())
            display->SetFullscreen(true);
        break;
    }
    case qzwin::EventKind::KeyDown:
        OnKey(data, event, true);
        break;
    case qzwin::EventKind::KeyUp:
        OnKey(data, event, false);
        break;
    case qzwin::EventKind::Char:
        if (MovieTakesInput())
            break;
        PostAtOnce(data, TWindowEvent::Char, static_cast<int32_t>(event.codePoint), event.modifiers & kMouseBits, current);
        break;
    case qzwin::EventKind::Move:
        // Moves are posted even while a movie plays, unlike buttons and the wheel.
        PostAtOnce(data, TWindowEvent::Move, 0, event.modifiers & kMouseBits, GamePoint(event.x, event.y));
        // One request stays open at a time. If it is refused the flag stays false, and the next
        // move tries again.
        if (!data->m_hoverTracking)
            data->m_hoverTracking = TrackMouseHover();
        // The window reports every leave; it is passed on once a move has asked for it.
        if (!data->m_leaveTracking)
            data->m_leaveTracking = TDisplay::GetInstance() != nullptr;
        break;
    case qzwin::EventKind::ButtonDown:
        OnButton(data, event, true);
        break;
    case qzwin::EventKind::ButtonUp:
        OnButton(data, event, false);
        break;
    case qzwin::EventKind::Wheel:
        if (MovieTakesInput())
            break;
        // Only the direction survives: a positive turn is 6, anything else 7, whatever its size.
        PostAtOnce(data, TWindowEvent::Button, event.wheel > 0 ? 6 : 7, event.modifiers & kMouseBits,
                   GamePoint(event.x, event.y));
        break;
    case qzwin::EventKind::Hover:
        // Each request yields one hover, so a new one is made here to keep hovers coming while the
        // pointer rests.
        data->m_hoverTracking = TrackMouseHover();
        PostAtOnce(data, TWindowEvent::Hover, 0, TEventQueue::kKeyboardModifiers, current);
        break;
    case qzwin::EventKind::Leave: {
        // Read before the flags are cleared, since it decides whether the leave is passed on.
        // Clearing both makes the next move ask afresh, and a second leave without a move between
        // is dropped.
        const bool asked = data->m_leaveTracking;
        data->m_hoverTracking = false;
        data->m_leaveTracking = false;
        if (asked)
            PostAtOnce(data, TWindowEvent::Leave, 0, 0, GamePoint(event.x, event.y));
        break;
    }
    }
}

void TWindowMessages::PumpMessages(TPlatformData* data) {
    TDisplay* display = TDisplay::GetInstance();
    if (!display)
        return;
    // The records are collected before the first is handled, so handlers never run in the middle
    // of polling.
    std::vector<qzwin::Event> events;
    display->GetWindow().PollEvents(events);
    for (const qzwin::Event& event : events)
        MsgProc(data, event);
}

} // namespace OC50
