#pragma once
// What the level window and the mini-game window share: a full-screen window that runs one level
// after another through the same steps, driven by its panels' scripts through one bound Lua
// function: fade in from black, the start panel, play, the finish panel, fade out, and then the
// pending action. It holds the black overlay, the counted game pause it takes from "show" to the
// start panel, and the fade; the window below makes and ends its session and HUD and carries out
// what follows the level. Main thread only.

#include "core/foundation/TString.h"
#include "game/core/screens/TScreenWindow.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/level/TInstanceSerial.h"

#include <cstdint>
#include <memory>

namespace OC50 {
class TSprite;
}

class TSessionScreen : public TScreenWindow, public OC50::TLuaBindable {
public:
    enum EStep : int32_t {
        kFadingIn = 0,
        kStartPanel = 1,
        kPlaying = 2,
        kFinishPanel = 3,
        kFadingOut = 4,
    };

    // Gives back the game pause it holds; unbinds the message function unless a newer window
    // holds it.
    ~TSessionScreen() override;

    // The screen's timer and focus, then the black overlay.
    void Init(OC50::TWindowStyle& style) override;
    // Hides the tutorial switch and shows the first level.
    void PostChildrenInit(OC50::TWindowStyle& style) override;
    // Black, then the sprite registry's three sets.
    void Draw() override;
    // The overlay over the child windows while it is not clear.
    void PostDraw() override;
    bool OnTimer() override;
    // Escape opens the pause dialog.
    bool OnChar(OC50::TString character) override;

    // The flow's entry point: "show", "start_panel", "gameplay", "finish_panel", "hide", and the
    // window's leaving messages. Taken in any state; texts it does not know are ignored.
    void SendSessionMessage(OC50::TString message);

    int32_t GetState() const { return m_state; }
    // What follows the fade-out.
    int32_t GetPendingAction() const { return m_pendingAction; }
    float GetFadeAlpha() const { return m_fadeAlpha; }
    // Whether the window holds the game pause it takes from "show" to the start panel.
    bool HoldsGamePause() const { return m_holdsGamePause; }

protected:
    // What differs between the windows' shared steps; `globals` holds the window's message
    // function, bound while the window lives. Each window numbers its own actions: "hide" before
    // any other leaves for its next level.
    struct TScripts {
        TGameGlobals<TSessionScreen> globals;
        const char* overlayTexture;
        const char* startPanel;
        const char* pausePanel;
        int32_t nextLevelAction;
    };
    explicit TSessionScreen(const TScripts& scripts);

    // The level's session and HUD for "show".
    virtual void MakeLevel() = 0;
    // Play has begun.
    virtual void OnGameplay() {}
    virtual void OpenFinishPanel() = 0;
    // A message other than "show" .. "hide": the window's leaving messages.
    virtual void OnLeavingMessage(const OC50::TString& message) = 0;
    virtual void UpdateHud() = 0;
    // One step of play; answers true once the level is over.
    virtual bool StepPlay() = 0;
    // Each step of the fade-out before the screen is handed over.
    virtual void OnFadeOutStep() {}
    // The end of the fade-out: the level's session and HUD end, the pause is given back and the
    // pending action is carried out.
    virtual void EndLevel() = 0;
    virtual void CarryOutAction() = 0;

    // The fade-out towards the action.
    virtual void Leave(int32_t action);
    void SetState(int32_t state) { m_state = state; }
    // Runs the text in the window script, which hands the screen to another game part: the timer
    // steps left before the window goes do nothing.
    void HandOverTo(const OC50::TString& code);
    void HoldGamePause(bool hold);
    void ShowTutorialsOff(bool show);
    // A panel's script, with this window as the script's current window.
    void RunPanel(const char* code);

private:
    TScripts m_scripts;
    int32_t m_state = kFadingIn;
    int32_t m_pendingAction;
    float m_fadeAlpha = 1.0f;
    std::shared_ptr<OC50::TSprite> m_overlay;
    bool m_holdsGamePause = false;
    bool m_handedOver = false;
};
