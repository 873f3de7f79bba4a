#pragma once
// A player's click on a window of the running game, at its middle, through the game's own message
// hook: the pointer moves there, then the left button goes down and up. Shared by the game's tests
// and the benchmarks that run the game.
#include "core/shell/TWindowEvent.h"
#include "core/windows/TWindow.h"
#include "game/app/game_entry.h"

namespace qztest {

inline void ClickWindow(const OC50::TWindow& window) {
    const OC50::TRect area = window.GetGlobalRect();
    OC50::TWindowEvent event;
    event.point = OC50::TPoint(area.left + area.GetWidth() / 2, area.top + area.GetHeight() / 2);
    for (const int kind : {OC50::TWindowEvent::Move, OC50::TWindowEvent::LeftDown, OC50::TWindowEvent::LeftUp}) {
        event.kind = kind;
        GameMessageHook(&event);
    }
}

} // namespace qztest
