#pragma once
// A list of points the fruits are thrown from (the left, right and bottom emitters) or towards
// (the focus emitter), read from "config/minigame/emitters.xml" and handed out in a shuffled
// order that never gives the same point twice in a row. Main thread only.

#include "core/foundation/TVec2.h"

#include <cstdint>
#include <vector>

#include "game/core/data/data_element.h"

class TMiniGameObjectEmitter {
public:
    enum EIndex : int32_t { kLeft = 0, kRight = 1, kBottom = 2, kFocus = 4 };

    // The points of "root"'s child "left", "right", "bottom" or "focus_points" for the index;
    // any other index has none.
    explicit TMiniGameObjectEmitter(int32_t index);
    virtual ~TMiniGameObjectEmitter();
    TMiniGameObjectEmitter(const TMiniGameObjectEmitter&) = delete;
    TMiniGameObjectEmitter& operator=(const TMiniGameObjectEmitter&) = delete;

    // Appends the "position" of each child element, in document order; a position that is no
    // pair of finite numbers reads (0, 0).
    virtual void LoadPoints(TDataElement element);
    // (0, 0) without points; else the next point of the order, reshuffled once all were used.
    OC50::TVec2 GetNextPoint();

    const std::vector<OC50::TVec2>& GetPoints() const { return m_points; }

private:
    std::vector<OC50::TVec2> m_points;
    std::size_t m_cursor = 0;
};
