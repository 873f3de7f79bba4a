/*
 * Makes an order's cloud and item pulse while the order is wanted. SetWanted starts a fade, Update
 * counts the phase's time down and moves from fade in to lit, fade out, dark and round again, and
 * Apply writes the brightness to the attached cloud and item. Once no longer wanted, the glow
 * fades out and switches off, which restores their plain look.
 */
#include "game/world/TOrderGlow.h"

#include "core/foundation/TString.h"
#include "game/core/data_ranges.h"
#include "game/core/game_utils.h"
#include "game/effects/TGraphics.h"
#include "game/effects/TSpriteSystemElement.h"
#include "game/world/TItem.h"

#include <algorithm>
#include <cmath>

namespace {

// How much the glow swells the cloud and the item.
constexpr TDataRange kPulseFactor{0.0, 4.0};

} // namespace

void TOrderGlow::Load(const TiXmlElement* order) {
    // The slots follow the cycle: fade in, lit, fade out, dark. SetPhase and Update read them by
    // these numbers.
    m_times[0] = RangedFloat(order, "hl_fade_in_time", kStateSeconds, 0.0f);
    m_times[1] = RangedFloat(order, "hl_active_time", kStateSeconds, 0.0f);
    m_times[2] = RangedFloat(order, "hl_fade_out_time", kStateSeconds, 0.0f);
    m_times[3] = RangedFloat(order, "hl_hidden_time", kStateSeconds, 0.0f);
    m_itemPulse = RangedFloat(order, "item_blink_factor", kPulseFactor, 0.0f);
    m_cloudPulse = RangedFloat(order, "order_blink_factor", kPulseFactor, 0.0f);
}

// Either pointer may be null and is then skipped. Both are kept as given and used at later
// updates, so they must stay valid until replaced.
void TOrderGlow::Attach(TGraphics* cloud, TItem* item, float itemScale) {
    m_cloud = cloud;
    m_item = item;
    m_itemScale = itemScale;
}

// Only a change acts, so repeating the same wish at every update does not restart a fade.
void TOrderGlow::SetWanted(bool on) {
    if (on && !m_wanted)
        SetPhase(kFadeIn);
    else if (!on && m_wanted)
        SetPhase(kFadeOut);
    m_wanted = on;
}

void TOrderGlow::SetPhase(int32_t phase) {
    const float fadeIn = m_times[0];
    const float fadeOut = m_times[2];
    // A fade of no time hands over at once: the other fade's time would divide 0 by 0.
    switch (phase) {
    case kFadeIn:
        if (m_phase == kLit)
            m_timer = 0.0f;
        else if (m_phase == kFadeOut)
            m_timer = fadeOut > 0.0f ? (1.0f - m_timer / fadeOut) * fadeIn : 0.0f;
        else if (m_phase != kFadeIn)
            m_timer = fadeIn;
        break;
    case kLit:
        m_value = 1.0f;
        m_timer = m_times[1];
        break;
    // From dark the timer is 0, so the next update ends the fade without a flash.
    case kFadeOut:
        if (m_phase == kFadeIn)
            m_timer = fadeIn > 0.0f ? (1.0f - m_timer / fadeIn) * fadeOut : 0.0f;
        else if (m_phase == kLit)
            m_timer = fadeOut;
        else if (m_phase != kFadeOut)
            m_timer = 0.0f;
        break;
    case kDark:
        m_value = 0.0f;
        m_timer = m_times[3];
        break;
    // Off: the plain look is restored here, once, because Update does nothing in this phase.
    default:
        m_value = 0.0f;
        m_timer = 0.0f;
        if (TSpriteSystemElement* glow = m_cloud ? m_cloud->FindElement(OC50::TString("cloud_glow")) : nullptr) {
            glow->SetAlpha(0.0f);
            glow->SetScale(1.0f, m_glowDepth);
        }
        if (m_item) {
            m_item->SetHighlight(false, 1.0f);
            m_item->SetScale(m_itemScale);
        }
        break;
    }
    m_phase = phase;
}

void TOrderGlow::Update(float seconds) {
    // A step that is no number would make the brightness none too.
    if (m_phase == kOff || !std::isfinite(seconds))
        return;
    m_timer -= seconds;
    switch (m_phase) {
    case kFadeIn:
        m_value = m_times[0] > 0.0f ? std::clamp(1.0f - m_timer / m_times[0], 0.0f, 1.0f) : 1.0f;
        if (m_timer <= 0.0f)
            SetPhase(kLit);
        break;
    case kLit:
        if (m_timer <= 0.0f)
            SetPhase(kFadeOut);
        break;
    case kFadeOut:
        m_value = m_times[2] > 0.0f ? std::clamp(m_timer / m_times[2], 0.0f, 1.0f) : 0.0f;
        // Decided only at the end of the fade: still wanted, the cycle goes on through the dark
        // phase.
        if (m_timer <= 0.0f)
            SetPhase(m_wanted ? kDark : kOff);
        break;
    case kDark:
        if (m_timer <= 0.0f)
            SetPhase(kFadeIn);
        break;
    default:
        break;
    }
    // The phase may just have become off; applying now would switch the item's highlight on again.
    if (m_phase != kOff)
        Apply();
}

// The cloud swells from 1 and the item from its own scale: at brightness 0.5, a cloud factor of
// 0.5 gives 1.25, and an item of scale 0.8 with factor 0.2 gets 0.9.
void TOrderGlow::Apply() {
    if (TSpriteSystemElement* glow = m_cloud ? m_cloud->FindElement(OC50::TString("cloud_glow")) : nullptr) {
        glow->SetAlpha(m_value);
        glow->SetScale(1.0f + m_value * m_cloudPulse, m_glowDepth);
    }
    if (m_item) {
        m_item->SetHighlight(true, m_value);
        m_item->SetScale(m_itemScale + m_value * m_itemPulse);
    }
}
