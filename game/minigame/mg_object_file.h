#pragma once
// The fruits' file "config/minigame/object.xml", whose element "object" every fruit and the
// throw-away effect read. Main thread only.

#include "core/foundation/TVec2.h"

#include "game/core/data/data_element.h"

constexpr const char* kMgObjectFilePath = "config/minigame/object.xml";

// The element "object"; null when the document or the element is missing (its values read 0).
TDataElement FindMgObjectElement();
// "speed_off_range", each end truncated to an integer and held within the int range, lower end
// first; (0, 0) when missing or not finite.
OC50::TVec2 ReadMgSpeedOffRange();
