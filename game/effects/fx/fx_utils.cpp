/*
 * Holds what the effects are built from: frame times, parameter lookups in configuration
 * documents, guards against numbers that are not finite, a sprite transform and two fade state
 * machines. A fade is stepped once a frame with that frame's seconds, and its Step returns true
 * when the fade-out is over, the caller's cue to finish. TFxFlyFade runs through its phases by
 * itself, while TFxShowFade stays shown until StartFadeOut is called.
 */
#include "game/effects/fx/fx_utils.h"

#include "core/foundation/log.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>

using OC50::TString;

float FxUITime() {
    TGlobals* globals = TGlobals::GetInstance();
    return globals ? globals->GetUITimer().GetDelta() : 0.0f;
}

float FxGameTime() {
    TGlobals* globals = TGlobals::GetInstance();
    return globals ? globals->GetGameTimer().GetDelta() : 0.0f;
}

TDataElement FindFxElement(const char* file, const char* name, const char* caller) {
    TDataElement root = TResourceManager::FindConfigRoot(file, "effects");
    // Each of the root's elements is its effect's own, found by the effect (and named by it when
    // it is missing): a level reads those it shows, and names what they hold that it does not know.
    if (root)
        root->FirstChildElement();
    TDataElement element = root ? root->FirstChildElement(name) : nullptr;
    // Named with the file's root and text, once a level: effects are made again and again.
    if (!element && root)
        WarnDataElement(root, TString::Format("has no element \"%s\"; %s goes without it", name, caller));
    else if (!element)
        WriteWarningOnce(TString::Format("Warning: %s: %s is not loaded; no element \"%s\"", caller, file, name));
    return element;
}

float FxAttributeFloat(TDataElement element, const char* name) {
    return RangedFloat(element, name, kAnyAmount, 0.0f);
}

float FxSeconds(TDataElement element, const char* name) {
    return RangedFloat(element, name, TDataRange{0.0, double(kMaxFxSeconds)}, 0.0f);
}

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

OC50::TVec2 FiniteOr(const OC50::TVec2& value, const OC50::TVec2& fallback) {
    // One bad coordinate replaces both: (NaN, 5) with the fallback (0, 0) gives (0, 0), not (0,
    // 5).
    return std::isfinite(value.x) && std::isfinite(value.y) ? value : fallback;
}

void SetFxTransform(const OC50::TSpritePtr& sprite, float scale, float angle, const OC50::TVec2& position) {
    if (!sprite)
        return;
    OC50::TMat3& m = sprite->GetDrawSpec().matrix;
    // The whole matrix is rebuilt, so anything the caller had set in it before is lost.
    m.SetIdentity();
    const float s = FiniteOr(scale, 1.0f);
    m[0].x = s;
    m[1].y = s;
    m.Rotate(FiniteOr(angle, 0.0f));
    const OC50::TVec2 p = FiniteOr(position, OC50::TVec2());
    // Written after the turn, so the position itself is not turned.
    m[2].x = p.x;
    m[2].y = p.y;
}

bool TFxFlyFade::Step(float dt) {
    switch (m_phase) {
    case kFadeIn:
        m_alpha += 10.0f * dt;
        if (m_alpha >= 1.0f) {
            // What the step went past the end is dropped; the hold gets its full second whatever
            // the frame's length.
            m_alpha = 1.0f;
            m_timer = 1.0f;
            m_phase = kHold;
        }
        return false;
    case kHold:
        m_timer -= dt;
        if (m_timer <= 0.0f) {
            m_timer = 2.0f;
            m_phase = kFadeOut;
        }
        return false;
    default:
        // The alpha is gone after a third of a second, but the timer goes on for the full 2 s, so
        // the effect lives on unseen. With steps of 0.25 s the alpha is 0.25, then 0, and the
        // eighth step returns true.
        m_alpha -= 3.0f * dt;
        if (m_alpha <= 0.0f)
            m_alpha = 0.0f;
        m_timer -= dt;
        if (m_timer > 0.0f)
            return false;
        // With the timer at 0, further steps return true again.
        m_timer = 0.0f;
        return true;
    }
}

// m_timer starts from the checked member, not the argument; this relies on m_fadeInTime being
// declared before m_timer in the class.
TFxShowFade::TFxShowFade(float fadeInTime, float fadeOutTime)
    : m_fadeInTime(FiniteOr(fadeInTime, 0.0f)), m_fadeOutTime(FiniteOr(fadeOutTime, 0.0f)), m_timer(m_fadeInTime) {}

bool TFxShowFade::Step(float dt) {
    if (m_state == kFadeIn) {
        // The timer counts down, so the alpha is one minus the share left: a fade of 0.5 s after a
        // step of 0.125 s has 0.375 s left and an alpha of 0.25.
        m_timer -= dt;
        // A fade of no length is over at once rather than 0/0.
        m_alpha = m_fadeInTime > 0.0f ? 1.0f - m_timer / m_fadeInTime : 1.0f;
        if (m_timer <= 0.0f) {
            m_alpha = 1.0f;
            m_state = kShown;
        }
    } else if (m_state == kFadeOut) {
        m_timer -= dt;
        m_alpha = m_fadeOutTime > 0.0f ? m_timer / m_fadeOutTime : 0.0f;
        return m_timer <= 0.0f;
    }
    return false;
}

// Each call starts the whole fade-out time again, so calling it every frame would keep the fade
// from ending. The alpha stays as it is until the next Step.
void TFxShowFade::StartFadeOut() {
    m_state = kFadeOut;
    m_timer = m_fadeOutTime;
}

// The last step can take the timer below 0: 0.125 s left of 0.5 s, less a step of 0.25 s, makes an
// alpha of -0.25, which reads as 0 here.
float TFxShowFade::GetAlpha() const { return std::clamp(m_alpha, 0.0f, 1.0f); }
