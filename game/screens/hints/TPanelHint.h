#pragma once
// The speech bubble of the tutorial hints: the panel image with the hint's text, an optional
// arrow that points at something and bobs along its direction, and an optional button. Not a
// window: its sprite tree is registered in the sprite holder on the layer the hint chooses, so
// the screen that draws that layer draws it. It fades in and out on the UI timer (a game pause
// stops neither the fades nor the arrow) and offers its button, "hint_button", only while fully
// shown; it swells once when asked to (a click the hint turned away). The look of every hint
// panel comes from "config/game_ui/panel_hint.xml"; the owner (a level's hint script or a timed
// hint) gives the hint's own "panel" element, steps the panel and deletes it once it is
// finished. Main thread only.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"
#include "core/windows/TWindowHandle.h"
#include "game/core/runtime/TSwell.h"

#include <cstdint>

#include "game/core/data/data_element.h"

class TPanelHint {
public:
    enum EState : int32_t { kHidden = 0, kFadingIn = 1, kShown = 2, kFadingOut = 3 };

    // The hint's "panel" element, or null for a panel with no text, arrow or button; hidden. A
    // "button" without "action" runs the default action: the level's "ButtonClick()", or what the
    // owner outside a level binds to dismiss its hint.
    static constexpr const char* kLevelButtonAction = "ButtonClick()";
    explicit TPanelHint(TDataElement panel, const char* defaultAction = kLevelButtonAction);
    // Unregisters the panel; a button still up goes too, so it never calls an owner that is gone.
    virtual ~TPanelHint();
    TPanelHint(const TPanelHint&) = delete;
    TPanelHint& operator=(const TPanelHint&) = delete;

    // Fades in; nothing while fading in or shown.
    void Show();
    // Both fade out and take the button down: Hide for the hint's own end, Dismiss for a click.
    void Hide();
    void Dismiss();
    void SetState(int32_t state);
    // One swell of the bubble while it shows: a click the hint's locks turned away.
    void Pulse();
    // One step with the UI timer's frame time.
    void Update();
    void SetPosition(const OC50::TVec2& position);

    bool IsHidden() const { return m_state == kHidden; }
    // Fading in, shown or fading out.
    bool IsShown() const { return m_state != kHidden; }
    bool HasButton() const { return m_hasButton; }
    // Its fade-out has ended; the owner deletes it.
    bool IsFinished() const { return m_finished; }

    int32_t GetState() const { return m_state; }
    float GetAlpha() const { return m_panel->GetDrawSpec().alpha; }
    float GetFadeTime() const { return m_fadeTime; }
    const TSwell& GetPulse() const { return m_pulse; }
    const OC50::TVec2& GetPosition() const { return m_position; }
    const OC50::TVec2& GetButtonPosition() const { return m_buttonPosition; }
    const OC50::TString& GetButtonAction() const { return m_buttonAction; }
    const OC50::TVec2& GetArrowDirection() const { return m_arrowDirection; }
    int32_t GetHolderLayer() const { return m_holderLayer; }
    const OC50::TSpritePtr& GetPanelSprite() const { return m_panel; }

private:
    void SetAlpha(float alpha);

    int32_t m_state = kHidden;
    OC50::TSpritePtr m_panel;
    OC50::TAnimatedSpritePtr m_arrow;
    OC50::TTextSpritePtr m_text;
    OC50::TVec2 m_position;
    bool m_hasButton = false;
    OC50::TVec2 m_buttonPosition;
    OC50::TString m_buttonAction;
    bool m_finished = false;
    float m_fadeTime = 0.0f;
    float m_fadeInTime = 0.0f;
    float m_fadeOutTime = 0.0f;
    OC50::TVec2 m_arrowBase;
    float m_arrowDistance = 0.0f;
    float m_arrowSpeed = 0.0f;
    OC50::TVec2 m_arrowDirection{0.0f, -1.0f};
    float m_arrowPhase = 0.0f;
    int32_t m_holderLayer = 0;
    TSwell m_pulse;
    // The button this panel made, while it lives.
    OC50::TWindowHandle m_button;
};
