/*
 * Passes the settings of one group on to its sprite systems and runs the group's fades. Most
 * setters loop over the systems and keep the group's own copy where a getter needs it.
 * SetAlphaState starts a fade by setting the seconds left, Update counts them down into an alpha,
 * and at zero it calls SetAlphaState again with the state the fade leads to. The constructor ends
 * in the same call, so a group can start out fading.
 */
#include "game/effects/sprites/TGraphics.h"

#include "core/foundation/log.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteSystem.h"
#include "game/effects/fx/fx_utils.h"

#include "game/core/data/data_element.h"

#include <cmath>

using OC50::TString;

namespace {

// A fade of no time, a negative, an endless or an unknown one would divide into a NaN alpha.
bool IsFadeTime(float seconds) { return std::isfinite(seconds) && seconds > 0.0f; }

} // namespace

int32_t TGraphics::GetAlphaStateByName(const TString& name) {
    // The index of a name is its EAlphaState value, so the order here must follow the enum.
    const char* const names[] = {"hidden", "fade_in", "active", "fade_out"};
    for (int32_t state = 0; state < 4; ++state)
        if (name == TString(names[state]))
            return state;
    return kAlphaOther;
}

TGraphics::TGraphics(TDataElement element) {
    if (!element)
        return;
    // The systems are made first because the setters below reach only systems already in the
    // group.
    const int32_t holderLayer = AttributeInt(element, "holder_layer");
    for (TDataElement child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        AddSpriteSystem(new TSpriteSystem(child, holderLayer));
    SetPosition(RangedPlace(element, "position"));
    SetLayer(RangedLayer(element, "layer"));
    // Visibility and alpha are passed on only when given; otherwise the systems keep their own
    // from construction, unless the alpha state below sets them.
    if (element.HasText("visible"))
        SetVisible(AttributeInt(element, "visible") != 0);
    if (element.HasText("alpha"))
        SetAlpha(RangedFloat(element, "alpha", kAlpha, 1.0f));
    // Read first, so a fade the element starts runs on the element's own times.
    m_fadeInTime = RangedFloat(element, "alpha_fade_in_time", TDataRange{0.0, kMaxFxSeconds}, 0.0f);
    m_fadeOutTime = RangedFloat(element, "alpha_fade_out_time", TDataRange{0.0, kMaxFxSeconds}, 0.0f);
    // Last, because "hidden" and "active" replace the alpha and visibility just read.
    SetAlphaState(GetAlphaStateByName(element.KeyText("alpha_state")));
}

// Defined here, where TSpriteSystem is a complete type, as deleting the owned systems requires.
TGraphics::~TGraphics() = default;

// The group's present position, layer, alpha and the rest are not applied to the new system; it
// gets each one the next time that setter is called.
void TGraphics::AddSpriteSystem(TSpriteSystem* system) {
    if (system)
        m_systems.emplace_back(system);
}

void TGraphics::SetPosition(const OC50::TVec2& position) {
    m_position = position;
    for (const auto& system : m_systems)
        system->SetPosition(position);
}

void TGraphics::SetLayer(int32_t layer) {
    m_layer = layer;
    for (const auto& system : m_systems)
        system->SetLayer(layer);
}

void TGraphics::SetAlpha(float alpha) {
    for (const auto& system : m_systems)
        system->SetAlpha(alpha);
    m_alpha = alpha;
}

void TGraphics::SetVisible(bool visible) {
    for (const auto& system : m_systems)
        system->SetVisible(visible, false);
    m_visible = visible;
}

void TGraphics::SetHighlight(bool on, float factor, const OC50::TColor& color) {
    for (const auto& system : m_systems)
        system->SetHighlight(on, factor, color);
    m_highlighted = on;
}

// Flip, scale and custom vectors are only forwarded, with nothing kept in the group, so a system
// added later does not receive them.
void TGraphics::SetFlipHorizontal(bool on) {
    for (const auto& system : m_systems)
        system->SetFlipHorizontal(on, -1);
}

void TGraphics::SetScale(float scale) {
    for (const auto& system : m_systems)
        system->SetScale(scale, -1);
}

void TGraphics::AddCustomVector(const OC50::TVec2& vector) {
    for (const auto& system : m_systems)
        system->AddCustomVector(vector, -1);
}

TSpriteSystemElement* TGraphics::FindElement(const TString& name) {
    for (const auto& system : m_systems)
        if (TSpriteSystemElement* found = system->Find(name))
            return found;
    return nullptr;
}

// Nothing remembers an earlier warning: every call that misses writes its line again, so look an
// element up once and keep the result.
TSpriteSystemElement* TGraphics::FindElementOrWarn(TGraphics* graphics, const char* name, const TString& owner,
                                                   const char* outcome) {
    if (!graphics)
        return nullptr;
    TSpriteSystemElement* element = graphics->FindElement(TString(name));
    if (!element) {
        const TString line = TString::Format("Warning: %s has no graphics element \"%s\"", owner.CStr(), name);
        OC50::WriteLog(outcome && *outcome ? TString::Format("%s; %s", line, outcome) : line);
    }
    return element;
}

// The timer holds the seconds left, so alpha is 1 - timer / time while fading in and timer / time
// while fading out. Asking for the fade already running leaves its timer alone. A fading state is
// stored only when its time is positive, which keeps the divisions by that time below and in
// Update valid.
void TGraphics::SetAlphaState(int32_t state) {
    const int32_t current = m_alphaState;
    // A fade without a time of its own is over as soon as it starts.
    if (state == kAlphaFadeIn && !IsFadeTime(m_fadeInTime))
        state = kAlphaActive;
    else if (state == kAlphaFadeOut && !IsFadeTime(m_fadeOutTime))
        state = kAlphaHidden;
    switch (state) {
    case kAlphaHidden:
        SetAlpha(0.0f);
        SetVisible(false);
        break;
    case kAlphaFadeIn:
        if (current == kAlphaActive) {
            // Already fully shown: with no time left, the next Update goes straight back to
            // active.
            m_fadeTimer = 0.0f;
        } else if (current == kAlphaFadeOut) {
            // From the alpha the fade out reached.
            m_fadeTimer = (1.0f - m_fadeTimer / m_fadeOutTime) * m_fadeInTime;
        } else if (current != kAlphaFadeIn) {
            // Hiding switched the visibility off, so a fade in from hidden must switch it on
            // again.
            SetVisible(true);
            m_fadeTimer = m_fadeInTime;
        }
        break;
    case kAlphaActive:
        SetAlpha(1.0f);
        SetVisible(true);
        break;
    case kAlphaFadeOut:
        // A reversed fade keeps its alpha. With 0.25 s left of a 1 s fade in, alpha is 0.75; a 2 s
        // fade out then starts with (1 - 0.25) * 2 = 1.5 s left, and 1.5 / 2 is 0.75 again.
        if (current == kAlphaHidden)
            m_fadeTimer = 0.0f;
        else if (current == kAlphaFadeIn)
            m_fadeTimer = (1.0f - m_fadeTimer / m_fadeInTime) * m_fadeOutTime;
        else if (current != kAlphaFadeOut)
            m_fadeTimer = m_fadeOutTime;
        break;
    // Other values, kAlphaOther among them, are stored without touching alpha or visibility, and
    // Update does nothing in them.
    default:
        break;
    }
    m_alphaState = state;
}

void TGraphics::Update(float seconds) {
    if (m_alphaState == kAlphaFadeIn) {
        m_fadeTimer -= seconds;
        SetAlpha(1.0f - m_fadeTimer / m_fadeInTime);
        // The last step may overshoot: 0.1 s past the end of a 2 s fade gives alpha 1.05, which
        // the change to active sets to exactly 1.
        if (m_fadeTimer <= 0.0f)
            SetAlphaState(kAlphaActive);
    } else if (m_alphaState == kAlphaFadeOut) {
        m_fadeTimer -= seconds;
        SetAlpha(m_fadeTimer / m_fadeOutTime);
        if (m_fadeTimer <= 0.0f)
            SetAlphaState(kAlphaHidden);
    }
}
