#pragma once
// "MiniGameWindow": the screen of the whole mini-game, made by "scripts/minigame/minigame.lua".
// It runs one mini-game level after another through a state machine that the start, finish and
// pause dialogs drive through the Lua function "SendMiniGameMessage": fade in from black, the
// start panel, play, the finish panel, fade out, and then the previous, next or same mini-game
// level in this window, or back to the main game (the level or the store) or the main menu. It
// owns the running session and the HUD. Its developer keys act while the cheat mode is on. Main
// thread only.

#include "core/foundation/TString.h"
#include "game/core/screens/TGameWindowType.h"
#include "game/minigame/TMiniGameSession.h"
#include "game/screens/session/TSessionScreen.h"

#include <cstdint>
#include <memory>

class TMiniGameHud;

class TMiniGame : public TGameWindowType<TMiniGame, TSessionScreen> {
public:
    // What follows the closing fade.
    enum EAction : int32_t {
        kPreviousLevel = 0,
        kNextLevel = 1,
        kRestartLevel = 2,
        kMainGame = 3,
        kMainMenu = 4,
    };

    // Binds "SendMiniGameMessage".
    TMiniGame();
    // The HUD, then the session; the base gives back the game pause.
    ~TMiniGame() override;

    // The Lua function the window binds while it lives.
    static TGameGlobals<TSessionScreen> LuaGlobals();

    const char* GetClassName() const override;
    bool OnMouseDown(const OC50::TPoint& point) override;
    bool OnMouseMove(const OC50::TPoint& point) override;
    // The developer keys; every key is taken.
    bool OnKeyDown(int8_t key, int modifiers) override;

    // Taken in any state; texts it does not know are ignored.
    void SendMiniGameMessage(OC50::TString message) { SendSessionMessage(message); }

    // The window's session while it is the running one.
    TMiniGameSession* GetSession() const { return m_session.IfRunning(TMiniGameSession::GetInstance()); }
    TMiniGameHud* GetHud() const { return m_hud.get(); }

    // The Lua text that leads back to the main game: the level screen for the first level of a
    // world and levels 1-3, else the store.
    static OC50::TString GetMainGameText();

private:
    void MakeLevel() override;
    void OnGameplay() override;
    void OpenFinishPanel() override;
    void OnLeavingMessage(const OC50::TString& message) override;
    void UpdateHud() override;
    bool StepPlay() override;
    void EndLevel() override;
    void CarryOutAction() override;
    // The hand over a fruit goes with play.
    void Leave(int32_t action) override;
    void DestroySession();

    TMadeInstance<TMiniGameSession> m_session;
    std::unique_ptr<TMiniGameHud> m_hud;
};
