#include "game/minigame/mg_object_file.h"

#include "game/core/TResourceManager.h"
#include "game/core/game_utils.h"
#include "game/effects/fx_utils.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

namespace {

float WholeInIntRange(float value) {
    constexpr float kMgIntLimit = 2147483520.0f; // the largest float below 2^31
    return std::trunc(std::clamp(FiniteOr(value, 0.0f), -kMgIntLimit, kMgIntLimit));
}

} // namespace

const TiXmlElement* FindMgObjectElement() {
    TResourceManager* resources = TResourceManager::GetInstance();
    TiXmlDocument* document = resources ? resources->GetXmlDocument(kMgObjectFilePath) : nullptr;
    return document ? document->FirstChildElement("object") : nullptr;
}

OC50::TVec2 ReadMgSpeedOffRange() {
    const OC50::TVec2 range = ParseVec2(AttributeText(FindMgObjectElement(), "speed_off_range"));
    const float a = WholeInIntRange(range.x);
    const float b = WholeInIntRange(range.y);
    return OC50::TVec2(std::min(a, b), std::max(a, b));
}
