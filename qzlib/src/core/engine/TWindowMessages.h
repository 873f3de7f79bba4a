#pragma once
// The main window's input turned into the engine's input events: key codes from virtual keys,
// the modifier bits, which events reach the game at once and which wait in the event queue, the
// Alt+Enter full-screen switch, pointer hover and leave tracking. Main thread only.

#include "platform/window/window_main.h"

#include <cstdint>

namespace OC50 {

class TPlatformData;

class TWindowMessages {
public:
    // The engine key code of a virtual key; 0 for a key that has none (such a key makes no event).
    static int TranslateVirtualKey(int virtualKey);

    // Handles one record of the window; nothing before the platform singleton exists.
    static void MsgProc(TPlatformData* data, const qzwin::Event& event);
    // Takes every waiting record of the main window and handles each.
    static void PumpMessages(TPlatformData* data);
    // Asks for one hover record; answers whether the request was taken.
    static bool TrackMouseHover();
};

} // namespace OC50
