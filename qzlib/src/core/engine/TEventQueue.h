#pragma once
// How input events reach the game: at once, through the game's message callback, or through the
// platform data's event queue, which the main loop empties at the top of each turn and at every
// frame move. Also the activation and device-lost flags that decide whether sounds may play.
// Main thread only.

#include "core/foundation/TPoint.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TWindowEvent.h"

#include <cstdint>
#include <functional>

namespace OC50 {

class TEventQueue {
public:
    // Modifiers to be read from the keyboard when the event is made.
    static constexpr uint32_t kKeyboardModifiers = 0xFFFFFFFFu;
    // The point that stands for the pointer's position when the event is made.
    static constexpr int32_t kCurrentPointer = -10000;

    // Makes the record and queues it, or hands it to the game at once; a false answer from the
    // game then asks the main loop to end.
    static void PostEvent(TPlatformData* data, int32_t kind, int32_t code, uint32_t modifiers, TPoint point,
                          bool queued);
    // A key event: down or up, the engine key code of the virtual key, the current pointer.
    static void PostKeyEvent(TPlatformData* data, int virtualKey, bool down, uint32_t modifiers, bool queued);
    // Delivers every queued record, those queued meanwhile included.
    static void DispatchEvents(TPlatformData* data);
    // The main loop's call: dispatches when the platform singleton and its data exist.
    static void DispatchPendingEvents();
    // Answers the game's answer; false without a callback, platform singleton or window manager.
    static bool CallMessageCallback(TPlatformData::MessageCallback callback, const TWindowEvent& event);

    // Queues an activation event when the state changes (and a platform singleton exists).
    static void SetActive(TPlatformData* data, bool active);
    static void SetDeviceLost(TPlatformData* data, bool lost);
    // Sounds pause exactly while the program is inactive or its device is lost; the sound
    // system installs the handler.
    static void SetSoundPauseHandler(std::function<void(bool paused)> handler);

    // The Shift and Control keys held now, as modifier bits.
    static uint32_t KeyboardModifiers();
    // The pointer in game coordinates ((0, 0) without a main window).
    static TPoint CurrentPointer();
};

} // namespace OC50
