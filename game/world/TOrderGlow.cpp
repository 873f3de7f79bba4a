#include "game/world/TOrderGlow.h"

#include "core/foundation/TString.h"
#include "game/core/game_utils.h"
#include "game/effects/TGraphics.h"
#include "game/effects/TSpriteSystemElement.h"
#include "game/world/TItem.h"

#include <cmath>

namespace {

// A factor that is no finite number would make the cloud's scale one too.
float PulseFactor(const TiXmlElement* order, const char* name) {
    const float value = AttributeText(order, name).ToFloat();
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

void TOrderGlow::Load(const TiXmlElement* order) {
    m_fade.SetTimes(AttributeSeconds(order, "hl_fade_in_time"), AttributeSeconds(order, "hl_active_time"),
                    AttributeSeconds(order, "hl_fade_out_time"), AttributeSeconds(order, "hl_hidden_time"));
    m_itemPulse = PulseFactor(order, "item_blink_factor");
    m_cloudPulse = PulseFactor(order, "order_blink_factor");
}

void TOrderGlow::Attach(TGraphics* cloud, TItem* item, float itemScale) {
    m_cloud = cloud;
    m_item = item;
    m_itemScale = itemScale;
}

void TOrderGlow::SetWanted(bool on) {
    if (on && !m_wanted)
        SetPhase(kFadeIn);
    else if (!on && m_wanted)
        SetPhase(kFadeOut);
    m_wanted = on;
}

void TOrderGlow::SetPhase(int32_t phase) {
    m_fade.SetPhase(phase);
    if (GetPhase() == kOff)
        ShowOff();
}

void TOrderGlow::Update(float seconds) {
    // A step that is no number would make the brightness none too.
    if (GetPhase() == kOff || !std::isfinite(seconds))
        return;
    m_fade.Step(seconds, m_wanted);
    if (GetPhase() == kOff)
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
        m_item->SetScale(m_itemScale + value * m_itemPulse);
    }
}
