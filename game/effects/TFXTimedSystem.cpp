/*
 * Builds the timed parts of one element and runs them side by side until the last has ended. The
 * constructor makes a part for each child of the three known kinds and cuts short those that could
 * hold the system open. Update then advances the parts, drops the finished ones and sets the
 * system done when none is left.
 */
#include "game/effects/TFXTimedSystem.h"

#include "core/foundation/log.h"
#include "game/effects/TFXTimedLuaEffect.h"
#include "game/effects/TFXTimedStaticText.h"
#include "game/effects/TFXTimedStretchingSprite.h"

#include <tinyxml.h>

#include <algorithm>

namespace {

// Answers how many parts would have waited or lasted for ever.
template <typename T>
int AddTimedParts(const TiXmlElement* element, const char* name, std::vector<std::unique_ptr<TFXGameEffect>>& parts) {
    int endless = 0;
    for (const TiXmlElement* child = element->FirstChildElement(name); child; child = child->NextSiblingElement(name)) {
        auto part = std::make_unique<T>(child);
        // A part with both values negative counts once, as the warning speaks of parts, not of
        // values.
        if (part->GetStartDelay() < 0.0f || part->GetDuration() < 0.0f)
            ++endless;
        if (part->GetStartDelay() < 0.0f)
            part->SkipDelay();
        if (part->GetDuration() < 0.0f)
            part->EndNow();
        parts.push_back(std::move(part));
    }
    return endless;
}

} // namespace

TFXTimedSystem::TFXTimedSystem(const TiXmlElement* element) {
    // Without an element there are no parts, so the first Update sets the system done.
    if (!element)
        return;
    const int endless = AddTimedParts<TFXTimedStaticText>(element, "static_text", m_parts) +
                        AddTimedParts<TFXTimedLuaEffect>(element, "particles", m_parts) +
                        AddTimedParts<TFXTimedStretchingSprite>(element, "stretching_sprite", m_parts);
    if (endless > 0)
        OC50::WriteLog(OC50::TString::Format("Warning: TFXTimedSystem: %d part(s) of \"%s\" would wait or last for "
                                             "ever (a start_delay or duration below 0); they run for no time instead",
                                             endless, element->Value()));
}

TFXTimedSystem::~TFXTimedSystem() = default;

void TFXTimedSystem::Update() {
    for (auto& part : m_parts) {
        part->Update();
        // The slot is only emptied here and erased after the loop, since erasing inside it would
        // invalidate the loop's iterators. No null is left for the next frame's Update call.
        if (part->IsDone())
            part.reset();
    }
    std::erase(m_parts, nullptr);
    if (m_parts.empty())
        SetDone(true);
}
