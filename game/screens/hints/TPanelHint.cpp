/*
 * Builds the bubble's sprites from the shared look document and the hint's own element, then runs
 * its fades as a state machine. Show, Hide and Dismiss only call SetState, which prepares the fade
 * time or the button; Update counts the fade time down and makes the moves to shown and hidden
 * itself. Arrow and text are children of the panel sprite, while the button is made separately at
 * a place of its own. Reaching hidden sets the finished flag, which nothing here clears, so a
 * panel serves one showing.
 */
#include "game/screens/hints/TPanelHint.h"

#include "core/foundation/TMat3.h"
#include "core/foundation/log.h"
#include "core/sprites/TAnimatedTexture.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/screens/panels/panel_buttons.h"
#include "game/screens/kit/screen_texts.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>

using OC50::TString;
using OC50::TVec2;

namespace {

constexpr const char* kHintPanelDocument = "config/game_ui/panel_hint.xml";
constexpr int32_t kHintPanelLayer = 5100;
constexpr int32_t kHintArrowLayer = 1;
constexpr float kHintFullTurn = 6.283185f;

// The direction is a unit vector with y growing downwards; the rotation is in radians from an
// arrow image that points up.
struct THintArrowDirection {
    const char* name;
    TVec2 direction;
    float rotation;
};

// Any other text, none included, points up.
constexpr THintArrowDirection kHintArrowDirections[] = {
    {"right", TVec2(1.0f, 0.0f), 1.5707964f},
    {"down", TVec2(0.0f, 1.0f), 3.1415927f},
    {"left", TVec2(-1.0f, 0.0f), 4.712389f},
};
constexpr THintArrowDirection kHintArrowUp = {"up", TVec2(0.0f, -1.0f), 0.0f};

const THintArrowDirection& FindArrowDirection(const TString& name) {
    for (const THintArrowDirection& row : kHintArrowDirections)
        if (name == TString(row.name))
            return row;
    return kHintArrowUp;
}

TDataElement FindHintPanelLook() {
    return TResourceManager::FindConfigRoot(kHintPanelDocument, "panel_hint");
}

// A number that is not finite would move the arrow, or the fade, nowhere for good.
float HintNumber(TDataElement element, const char* name) { return AttributeSeconds(element, name); }

TVec2 HintPoint(TDataElement element, const char* name) {
    return RangedPlace(element, name);
}

// The time left of a fade that takes over from another at the same opacity; a fade of no length
// has no opacity to hand over, so the new one ends at the next step.
float TurnedFade(float timeLeft, float fromLength, float toLength) {
    if (fromLength <= 0.0f)
        return 0.0f;
    // With 0.2 s left of a 0.5 s fade-in the opacity is 0.6; turned into a 1 s fade-out this gives
    // 0.6 s left, which is again opacity 0.6. The same sum serves a fade-out turned back into a
    // fade-in.
    return (1.0f - timeLeft / fromLength) * toLength;
}

} // namespace

TPanelHint::TPanelHint(TDataElement panel, const char* defaultAction) {
    TDataElement look = FindHintPanelLook();
    TResourceManager* resources = TResourceManager::GetInstance();

    m_panel = OC50::TSprite::Create(kHintPanelLayer);
    if (resources)
        if (const TString image = look.FileText("image_panel"); !image.IsEmpty())
            m_panel->SetTexture(resources->GetTexture(image));
    m_panel->GetDrawSpec().blendMode = 0;
    // Stays invisible until the first fade-in makes it visible.
    m_panel->SetVisible(false);

    m_arrow = OC50::TAnimatedSprite::Create(kHintArrowLayer);
    bool arrowImage = false;
    if (resources)
        if (const TString image = look.FileText("image_arrow"); !image.IsEmpty()) {
            std::shared_ptr<OC50::TAnimatedTexture> texture = resources->GetAnimatedTexture(image);
            // Remembered so that the animation is started below only when there is a texture to
            // play.
            arrowImage = texture != nullptr;
            m_arrow->SetTexture(texture);
        }
    m_arrow->GetDrawSpec().blendMode = 0;
    m_arrow->SetClock(TGlobals::GetInstance()->GetUITimer().GetClock());

    m_text = CreateTextSprite(look ? look->FirstChildElement("text_hint") : nullptr, OC50::TTextSprite::kAlignCenter,
                              OC50::TTextSprite::kAlignVCenter);
    m_panel->AddChild(m_arrow);
    if (m_text)
        m_panel->AddChild(m_text);

    m_buttonPosition = HintPoint(look, "button_pos");
    m_arrowDistance = HintNumber(look, "arrow_move_distance");
    m_arrowSpeed = HintNumber(look, "arrow_move_speed");
    m_fadeInTime = HintNumber(look, "fade_in_delay");
    m_fadeOutTime = HintNumber(look, "fade_out_delay");
    m_pulse.Set(1.0f, RangedFloat(look, "pulse_max_scale", kSwellScale, 1.0f),
                RangedFloat(look, "pulse_speed", kSwellSpeed, 0.0f));

    if (AttributeInt(panel, "flip_horizontal") != 0) {
        // The flag mirrors the image, so the text's x offset is negated to follow it, 30 becoming
        // -30. The button's place is not worked out but read from the hint's own element.
        m_panel->GetDrawSpec().flags |= OC50::TDrawSpec::kDrawFlipHorizontal;
        if (m_text) {
            OC50::TMat3& matrix = m_text->GetDrawSpec().matrix;
            matrix[2].x = -matrix[2].x;
        }
        m_buttonPosition = HintPoint(panel, "flip_button_pos");
    }
    if (TDataElement button = panel ? panel->FirstChildElement("button") : nullptr) {
        m_hasButton = true;
        // The default stands in only for an absent attribute, and a null default falls back to the
        // level's action.
        if (button->Has("action"))
            m_buttonAction = button->KeyText("action");
        else
            m_buttonAction = TString(defaultAction ? defaultAction : kLevelButtonAction);
    }
    if (TDataElement arrow = panel ? panel->FirstChildElement("arrow") : nullptr) {
        const THintArrowDirection& direction = FindArrowDirection(arrow.KeyText("direction"));
        m_arrowDirection = direction.direction;
        // Replaces the whole matrix, translation included, so the position has to be set after it.
        m_arrow->GetDrawSpec().matrix = OC50::MakeRotation2d(direction.rotation);
        m_arrowBase = HintPoint(arrow, "position");
        SetSpritePosition(m_arrow, m_arrowBase);
        if (arrowImage)
            m_arrow->Play("main");
    } else {
        // The sprite is kept though hidden: Update moves the arrow without asking whether the hint
        // has one.
        m_arrow->SetVisible(false);
    }
    // Read whether or not the look has a text: the label is the panel's own.
    const TString label = panel.KeyText("label");
    if (m_text) {
        TGameStrings* strings = TGameStrings::GetInstance();
        m_text->SetText(strings ? strings->GetStringXML(label, "", "", "", "", "") : TString());
    }
    SetPosition(HintPoint(panel, "position"));
    // The offset read above is relative to the panel, but the button needs the full place: offset
    // (40, 120) on a panel at (300, 200) gives (340, 320). It must follow both the flip and
    // SetPosition.
    m_buttonPosition = m_buttonPosition + m_position;

    m_holderLayer = AttributeInt(panel, "holder_layer");
    // Checked before the sprite is registered, and the corrected value is kept because the
    // destructor removes the panel from the same layer.
    if (m_holderLayer < 0 || m_holderLayer >= TSpriteHolder::kLayerCount) {
        WarnDataElement(panel, TString::Format("\"holder_layer\" %d is not 0, 1 or 2; the panel shows on layer 0",
                                               m_holderLayer));
        m_holderLayer = 0;
    }
    TSpriteHolder::Instance()->AddSprite(m_panel, m_holderLayer);
}

TPanelHint::~TPanelHint() {
    // Deleted while its button is up (the level ended under it): the button would call the
    // owner's function after the owner.
    RemovePanelButton(m_button);
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_panel, m_holderLayer);
    m_buttonAction = TString();
    m_text.reset();
    m_arrow.reset();
    m_panel.reset();
}

void TPanelHint::Show() { SetState(kFadingIn); }

void TPanelHint::Hide() { SetState(kFadingOut); }

void TPanelHint::Dismiss() { SetState(kFadingOut); }

// Does the entry work of the new state and only then stores it, so the cases can still see the old
// one. The early returns leave the state as it was.
void TPanelHint::SetState(int32_t state) {
    switch (state) {
    case kHidden:
        m_finished = true;
        break;
    case kFadingIn:
        // A second fade-in would end in a second button.
        if (m_state == kFadingIn || m_state == kShown)
            return;
        // Turned back during its fade-out, the bubble goes on from its present opacity. Its button
        // was given up when that fade began and does not return.
        if (m_state == kFadingOut) {
            m_fadeTime = TurnedFade(m_fadeTime, m_fadeOutTime, m_fadeInTime);
        } else {
            // Opacity goes to zero before the sprite becomes visible, so it does not flash up at
            // its old value.
            SetAlpha(0.0f);
            m_panel->SetVisible(true);
            m_fadeTime = m_fadeInTime;
        }
        break;
    case kShown:
        // Saturated because converting a float outside the int range is undefined.
        if (m_hasButton)
            MakePanelButton(HintButtonText(OC50::SaturateToInt32(m_buttonPosition.x),
                                           OC50::SaturateToInt32(m_buttonPosition.y), m_buttonAction),
                            "hint_button", m_button);
        break;
    case kFadingOut:
        if (m_hasButton) {
            // Cleared at the start of the fade, so HasButton is false from here on and a second
            // click finds nothing to dismiss.
            m_hasButton = false;
            DestroyPanelButton("hint_button", m_button);
        }
        // A repeated Hide during the fade-out matches neither branch and does not restart it. A
        // panel that was never shown keeps a fade time of 0 and finishes at the next Update.
        if (m_state == kFadingIn)
            m_fadeTime = TurnedFade(m_fadeTime, m_fadeInTime, m_fadeOutTime);
        else if (m_state == kShown)
            m_fadeTime = m_fadeOutTime;
        break;
    default:
        return;
    }
    m_state = state;
}

void TPanelHint::Update() {
    const float dt = TGlobals::GetInstance()->GetUITimer().GetDelta();
    if (m_pulse.Step(dt)) {
        OC50::TMat3& matrix = m_panel->GetDrawSpec().matrix;
        // Only the two scale entries are written, so the panel's position in the third column is
        // kept.
        matrix[0].x = m_pulse.GetScale();
        matrix[1].y = m_pulse.GetScale();
    }
    switch (m_state) {
    case kFadingIn:
        m_fadeTime -= dt;
        // With 0.1 s left of 0.5 s the opacity is 0.8; a fade of no length skips the division and
        // is opaque at once.
        SetAlpha(m_fadeInTime > 0.0f ? 1.0f - m_fadeTime / m_fadeInTime : 1.0f);
        if (m_fadeTime <= 0.0f) {
            SetAlpha(1.0f);
            SetState(kShown);
        }
        break;
    case kShown: {
        m_arrowPhase += m_arrowSpeed * dt;
        if (m_arrowPhase >= kHintFullTurn)
            m_arrowPhase = 0.0f;
        // The swing reaches speed times distance: speed 4 and distance 5 move the arrow 20 units
        // to either side of its base, one cycle taking about 1.57 s. It is added to the fixed base
        // each frame, so no error builds up.
        const float swing = m_arrowSpeed * m_arrowDistance * std::cos(m_arrowPhase);
        SetSpritePosition(m_arrow, m_arrowBase + m_arrowDirection * swing);
        break;
    }
    case kFadingOut:
        m_fadeTime -= dt;
        SetAlpha(m_fadeOutTime > 0.0f ? m_fadeTime / m_fadeOutTime : 0.0f);
        if (m_fadeTime <= 0.0f) {
            SetAlpha(0.0f);
            SetState(kHidden);
        }
        break;
    default:
        break;
    }
}

void TPanelHint::Pulse() {
    // A bubble that is hidden or fading out starts no swell, but one already begun is still
    // stepped by Update during the fade-out.
    if (m_state == kFadingIn || m_state == kShown)
        m_pulse.Start();
}

void TPanelHint::SetPosition(const TVec2& position) {
    m_position = position;
    SetSpritePosition(m_panel, position);
}

void TPanelHint::SetAlpha(float alpha) {
    // std::clamp hands a NaN back unchanged, so finiteness is tested first.
    m_panel->GetDrawSpec().alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
}
