#pragma once
// The panel that announces a trophy just won: the panel image with the trophy's animation and
// its title, fading in, offering the OK button "trophy_ok" while shown, then fading out. Not a
// window: its sprite tree is registered in the sprite holder on its owner's layer and it steps
// on the UI timer, so a game pause does not stop it. Built from the element "panel" under
// "root" of "config/game_ui/panel_trophy.xml". The owner steps it, binds the Lua global
// "TrophyButtonOkClick" the button calls, and deletes it once it is finished. Main thread only.

#include "core/foundation/TVec2.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"
#include "core/windows/TWindowHandle.h"

#include <cstdint>
#include <deque>
#include <memory>

class TPanelTrophy {
public:
    enum EState : int32_t { kFadingIn = 0, kShown = 1, kFadingOut = 2, kNoState = 3 };

    // The trophy 0 to 28, on that sprite-holder layer; starts fading in.
    TPanelTrophy(int32_t trophy, int32_t holderLayer);
    // Unregisters the panel; a button still up goes too, so nothing calls an owner that is gone.
    virtual ~TPanelTrophy();
    TPanelTrophy(const TPanelTrophy&) = delete;
    TPanelTrophy& operator=(const TPanelTrophy&) = delete;

    // One step with the UI timer's frame time.
    void Update();
    // Ends the shown time: the next step while shown starts the fade-out.
    void Close();
    bool IsFinished() const { return m_finished; }

    int32_t GetState() const { return m_state; }
    const OC50::TVec2& GetPosition() const { return m_position; }
    const OC50::TVec2& GetButtonPosition() const { return m_buttonPosition; }
    const OC50::TSpritePtr& GetPanelSprite() const { return m_panel; }

private:
    void SetState(int32_t state);
    void SetPosition(const OC50::TVec2& position);
    void SetAlpha(float alpha);

    int32_t m_holderLayer = 0;
    OC50::TSpritePtr m_panel;
    OC50::TAnimatedSpritePtr m_trophy;
    OC50::TTextSpritePtr m_text;
    OC50::TVec2 m_position;
    OC50::TVec2 m_buttonPosition;
    bool m_finished = false;
    int32_t m_state = kNoState;
    float m_shownTime = 0.0f;
    float m_fadeTime = 0.0f;
    float m_fadeInTime = 0.0f;
    float m_fadeOutTime = 0.0f;
    // The OK button this panel made, while it lives.
    OC50::TWindowHandle m_button;
};

// One step of a run of announcements, one panel at a time: the panel stepped and deleted once
// finished; then, without one and when `showNext` allows, the first queued trophy shown on that
// sprite-holder layer with "audio/sfx/trophy_collected.ogg".
void StepTrophyPanels(std::unique_ptr<TPanelTrophy>& panel, std::deque<int32_t>& queue, int32_t holderLayer,
                      bool showNext = true);
