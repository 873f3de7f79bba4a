#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TPoint.h"

namespace OC50 {

// One input event as the platform's message mapping makes it and the window manager
// dispatches it.
struct TWindowEvent {
    enum Kind : int32_t {
        Close = 0,
        LeftDown = 1,
        Button = 2,  // another mouse button or the wheel; the code says which
        LeftUp = 3,
        Move = 4,
        Leave = 5,   // the pointer left the client area
        Hover = 6,
        KeyDown = 7,
        KeyUp = 8,
        Char = 9,    // the code is the character's code point
        Activate = 12,
        FullScreen = 13,
    };

    // Modifier bits.
    static constexpr uint32_t kShift = 0x1;
    static constexpr uint32_t kControl = 0x2;
    static constexpr uint32_t kAlt = 0x4;
    static constexpr uint32_t kExtended = 0x8;

    int32_t kind = Close;
    int32_t code = 0;
    TPoint point;  // game coordinates, or a window's own once dispatched into the tree
    uint32_t modifiers = 0;
    std::shared_ptr<void> payload;  // the platform leaves it empty
};

} // namespace OC50
