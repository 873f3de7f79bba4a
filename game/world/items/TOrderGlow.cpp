/*
 * Turns the brightness of a TGlowFade into the look of a cloud's glow element and of the ordered
 * item. SetWanted and SetPhase choose the phase, Update steps it, and then Apply draws the
 * brightness or ShowOff restores the look at rest. Load and Attach supply the times, strengths and
 * targets.
 */
#include "game/world/items/TOrderGlow.h"

#include "core/foundation/TString.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/items/TItem.h"

#include <cmath>

namespace {

// How much the glow swells the cloud and the item.
constexpr TDataRange kPulseFactor{0.0, 4.0};

} // namespace

void TOrderGlow::Load(TDataElement order) {
    // Read one by one, so their warnings keep the file's order.
    const float fadeIn = RangedFloat(order, "hl_fade_in_time", kStateSeconds, 0.0f);
    const float lit = RangedFloat(order, "hl_active_time", kStateSeconds, 0.0f);
    const float fadeOut = RangedFloat(order, "hl_fade_out_time", kStateSeconds, 0.0f);
    const float dark = RangedFloat(order, "hl_hidden_time", kStateSeconds, 0.0f);
    m_fade.SetTimes(fadeIn, lit, fadeOut, dark);
    m_itemPulse = RangedFloat(order, "item_blink_factor", kPulseFactor, 0.0f);
    m_cloudPulse = RangedFloat(order, "order_blink_factor", kPulseFactor, 0.0f);
}

// Neither pointer is owned, and both are used on later updates: attach null before the item or
// cloud is deleted.
void TOrderGlow::Attach(TGraphics* cloud, TItem* item, float itemScale) {
    m_cloud = cloud;
    m_item = item;
    m_itemScale = itemScale;
}

// Acts only on a change, so asking again each frame does not restart the fade.
void TOrderGlow::SetWanted(bool on) {
    if (on && !m_wanted)
        SetPhase(TGlowFade::kFadeIn);
    else if (!on && m_wanted)
        SetPhase(TGlowFade::kFadeOut);
    m_wanted = on;
}

void TOrderGlow::SetPhase(int32_t phase) {
    m_fade.SetPhase(phase);
    // Update returns early in the off phase, so the resting look has to be set here.
    if (GetPhase() == TGlowFade::kOff)
        ShowOff();
}

void TOrderGlow::Update(float seconds) {
    // A step that is no number would make the brightness none too.
    if (GetPhase() == TGlowFade::kOff || !std::isfinite(seconds))
        return;
    m_fade.Step(seconds, m_wanted);
    if (GetPhase() == TGlowFade::kOff)
        ShowOff();
    else
        Apply();
}

void TOrderGlow::ShowOff() {
    if (TSpriteSystemElement* glow = m_cloud ? m_cloud->FindElement(OC50::TString("cloud_glow")) : nullptr) {
        glow->SetAlpha(0.0f);
        glow->SetScale(1.0f, m_glowDepth);
    }
    if (m_item) {
        m_item->SetHighlight(false, 1.0f);
        m_item->SetScale(m_itemScale);
    }
}

void TOrderGlow::Apply() {
    const float value = GetValue();
    if (TSpriteSystemElement* glow = m_cloud ? m_cloud->FindElement(OC50::TString("cloud_glow")) : nullptr) {
        glow->SetAlpha(value);
        glow->SetScale(1.0f + value * m_cloudPulse, m_glowDepth);
    }
    if (m_item) {
        m_item->SetHighlight(true, value);
        // The pulse is added to the resting scale, not multiplied: scale 0.5, value 0.5 and factor
        // 0.2 give 0.6.
        m_item->SetScale(m_itemScale + value * m_itemPulse);
    }
}
