/*
 * Ripens a fruit by counting m_remaining down from the ageing time to 0 and mapping the share
 * already aged onto the growth frames. The constructor loads everything; Update then does its work
 * until the count ends, when the growth element gives way to the aged one. Both element pointers
 * come from m_graphics and may be null, so their uses are guarded.
 */
#include "game/world/stations/TFruit.h"

#include "core/foundation/log.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"

#include "game/core/data/data_element.h"

#include <algorithm>

TFruit::TFruit(int32_t kind, int32_t slot, int32_t slots) : m_kind(kind), m_slots(slots) {
    TDataElement element = GetStationConfig(kind, 0, slot, 0);
    if (!element)
        OC50::WriteLog(OC50::TString::Format("Warning: TFruit: no configuration element for kind %d, slot %d", kind, slot));
    LoadFromXml(element);
}

TFruit::~TFruit() = default;

void TFruit::CreateGraphics(TDataElement element) {
    if (element)
        m_graphics = std::make_unique<TGraphics>(element);
}

void TFruit::LoadFromXml(TDataElement element) {
    TObject::LoadFromXml(element);
    CreateGraphics(element ? element->FirstChildElement("graphics") : nullptr);
    if (element && !m_graphics)
        OC50::WriteLog(OC50::TString::Format("Warning: TFruit: kind %d has no \"graphics\" element", m_kind));
    // The slot has already picked the element; the slot count picks the place in it, so a tree
    // with 3 slots reads "position03".
    SetPosition(RangedPlace(element, OC50::TString::Format("position%02d", m_slots).CStr()));
    SetLayer(GetLayer());
    // Held to 0..60 s (named): 0 is ripe at once, and no frame is ever worked out.
    m_ageing = RangedSeconds(element, "time_ageing");
    m_remaining = m_ageing;
    // A missing element is named once, for this fruit.
    const OC50::TString owner = OC50::TString::Format("TFruit: kind %d", m_kind);
    m_growth = TGraphics::FindElementOrWarn(m_graphics.get(), "fruit", owner, nullptr);
    m_aged = TGraphics::FindElementOrWarn(m_graphics.get(), "aged_fruit", owner, nullptr);
    if (m_growth)
        m_growth->SetFrame(0);
}

void TFruit::Update(float seconds) {
    // A ripe fruit stops here, so the switch to the aged element happens once.
    if (!(m_remaining > 0.0f))
        return;
    m_remaining -= seconds;
    if (m_growth) {
        // Held to 0..1, so a step past the end (or of no number) shows an end frame.
        float progress = 1.0f - m_remaining / m_ageing;
        progress = progress >= 0.0f ? std::min(progress, 1.0f) : 0.0f;
        // With 21 frames, 10 s of ageing and 2.5 s left, progress is 0.75 and last is 20, so frame
        // 15 shows.
        const int32_t last = std::max(m_growth->GetFrameCount() - 1, 0);
        m_growth->SetFrame(static_cast<int32_t>(static_cast<float>(last) * progress));
    }
    if (m_remaining > 0.0f)
        return;
    // Set to exactly 0 because IsRipe compares with ==; a leftover such as -0.01 would never count
    // as ripe.
    m_remaining = 0.0f;
    if (m_growth)
        m_growth->StopAndHide();
    if (m_aged)
        m_aged->ShowAndPlay();
}

void TFruit::SetLayer(int32_t layer) {
    TObject::SetLayer(layer);
    if (m_graphics)
        m_graphics->SetLayer(layer);
}

void TFruit::SetPosition(OC50::TVec2 position) {
    TObject::SetPosition(position);
    if (m_graphics)
        m_graphics->SetPosition(position);
}
