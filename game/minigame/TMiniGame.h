#pragma once
// "MiniGameWindow": the screen of the whole mini-game, made by "scripts/minigame/minigame.lua".
// It runs one mini-game level after another through a state machine that the start, finish and
// pause dialogs drive through the Lua function "SendMiniGameMessage": fade in from black, the
// start panel, play, the finish panel, fade out, and then the previous, next or same mini-game
// level in this window, or back to the main game (the level or the store) or the main menu. It
// owns the running session and the HUD. Its developer keys act while the cheat mode is on. Main
// thread only.

#include "core/foundation/TString.h"
#include "core/windows/lua_binding.h"
#include "game/core/TGameWindowType.h"
#include "game/core/TInstanceSerial.h"

#include <cstdint>
#include <memory>

namespace OC50 {
class TSprite;
}

class TMiniGameHud;
class TMiniGameSession;

class TMiniGame : public TGameWindowType<TMiniGame>, public OC50::TLuaBindable {
public:
    enum EState : int32_t {
        kShowing = 0,
        kStartPanel = 1,
        kGameplay = 2,
        kFinishPanel = 3,
        kClosing = 4,
    };
    // What follows the closing fade.
    enum EExitAction : int32_t {
        kPrevLevel = 0,
        kNextLevel = 1,
        kRestartLevel = 2,
        kMainGame = 3,
        kMainMenu = 4,
    };

    // Binds "SendMiniGameMessage".
    TMiniGame();
    // The HUD, then the session; gives back the game pause it holds; unbinds the message unless
    // a newer window holds it.
    ~TMiniGame() override;

    const char* GetClassName() const override;
    // The black overlay, the 16 ms timer, the dialog's default focus.
    void Init(OC50::TWindowStyle& style) override;
    // Hides the tutorial switch and shows the first level.
    void PostChildrenInit(OC50::TWindowStyle& style) override;
    // Black, then the sprite registry's three sets.
    void Draw() override;
    // The overlay over the child windows while it is not clear.
    void PostDraw() override;
    bool OnTimer() override;
    bool OnMouseDown(const OC50::TPoint& point) override;
    bool OnMouseMove(const OC50::TPoint& point) override;
    // Escape opens the mini-game's pause dialog.
    bool OnChar(OC50::TString character) override;
    // The developer keys; every key is taken.
    bool OnKeyDown(int8_t key, int modifiers) override;

    // Taken in any state; texts it does not know are ignored.
    void SendMiniGameMessage(OC50::TString message);

    int32_t GetState() const { return m_state; }
    int32_t GetExitAction() const { return m_exitAction; }
    float GetFadeAlpha() const { return m_fadeAlpha; }
    // The window's session while it is the running one.
    TMiniGameSession* GetSession() const;
    TMiniGameHud* GetHud() const { return m_hud.get(); }
    const std::shared_ptr<OC50::TSprite>& GetBlackBox() const { return m_blackBox; }
    // Whether the window holds the game pause it takes from "show" to the start panel.
    bool HoldsGamePause() const { return m_holdsGamePause; }

    // The Lua text that leads back to the main game: the level screen for the first level of a
    // world and levels 1-3, else the store.
    static OC50::TString GetMainGameText();

private:
    void CreateSession();
    void DestroySession();
    void CreateHud();
    void DeleteHud();
    // Each answers true once its fade has ended.
    bool StepFadeIn();
    bool StepFadeOut();
    void Close(int32_t exitAction);
    // The end of the closing fade: the level goes and the exit action is carried out.
    void RunExitAction();
    void HoldGamePause(bool hold);
    void ShowTutorialsOff(bool show);
    // A dialog's script, with this window as the script's current window.
    void RunDialog(const char* code);

    TMadeInstance<TMiniGameSession> m_session;
    std::unique_ptr<TMiniGameHud> m_hud;
    int32_t m_state = kShowing;
    int32_t m_exitAction = kNextLevel;
    float m_fadeAlpha = 1.0f;
    std::shared_ptr<OC50::TSprite> m_blackBox;
    bool m_holdsGamePause = false;
    // Set once the exit has handed the screen to another game part: the timer steps left before
    // the window goes do nothing.
    bool m_handedOver = false;
};
