#include "game/effects/banners/TFXTimedSystem.h"

#include "game/effects/banners/TFXTimedLuaEffect.h"
#include "game/effects/banners/TFXTimedStaticText.h"
#include "game/effects/banners/TFXTimedStretchingSprite.h"

#include "game/core/data/data_element.h"

#include <algorithm>

namespace {

// The parts' times are held to 0 and more where they are read (FxSeconds), each named there once:
// no part waits or lasts for ever.
template <typename T>
void AddTimedParts(TDataElement element, const char* name, std::vector<std::unique_ptr<TFXGameEffect>>& parts) {
    for (TDataElement child = element->FirstChildElement(name); child; child = child->NextSiblingElement(name))
        parts.push_back(std::make_unique<T>(child));
}

} // namespace

TFXTimedSystem::TFXTimedSystem(TDataElement element) {
    if (!element)
        return;
    AddTimedParts<TFXTimedStaticText>(element, "static_text", m_parts);
    AddTimedParts<TFXTimedLuaEffect>(element, "particles", m_parts);
    AddTimedParts<TFXTimedStretchingSprite>(element, "stretching_sprite", m_parts);
}

TFXTimedSystem::~TFXTimedSystem() = default;

void TFXTimedSystem::Update() {
    for (auto& part : m_parts) {
        part->Update();
        if (part->IsDone())
            part.reset();
    }
    std::erase(m_parts, nullptr);
    if (m_parts.empty())
        SetDone(true);
}
