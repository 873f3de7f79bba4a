#pragma once
// The level's window ("GameWindow", named "thegame" by "scripts/game/game.lua"): it owns the
// level session and runs one level's flow, as the panels' scripts drive it through the Lua
// function "SendGameMessage": fade in from black, the start panel, play, the result panel, fade
// out, and then what follows the level (the next or previous level in this window, or the store,
// a cut scene, the mini-game, the meta map or the main menu). Its developer keys act while the
// cheat mode is on. Main thread only.

#include "core/foundation/TString.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/screens/TGameWindowType.h"
#include "game/screens/session/TSessionScreen.h"

#include <cstdint>
#include <memory>

class TLevelHud;

class TGame : public TGameWindowType<TGame, TSessionScreen> {
public:
    // What follows the fade-out.
    enum EAction : int32_t {
        kPreviousLevel = 0,
        kNextLevel = 1,
        kNextLevelBetween = 2, // with the cut scene, mini-game or store that lies between
        kRestartLevel = 3,
        kMetaMap = 4,
        kMainMenu = 5,
    };

    // Binds "SendGameMessage".
    TGame();
    // Ends the level; the base gives back the game pause.
    ~TGame() override;

    // The Lua function the window binds while it lives.
    static TGameGlobals<TSessionScreen> LuaGlobals();

    const char* GetClassName() const override;
    bool OnMouseDown(const OC50::TPoint& point) override;
    bool OnMouseMove(const OC50::TPoint& point) override;
    // The developer keys.
    bool OnKeyDown(int8_t key, int modifiers) override;

    // The flow's entry point, for the panels' scripts and for the window itself. Texts it does
    // not know are ignored; a message is taken in any state.
    void SendGameMessage(OC50::TString message) { SendSessionMessage(message); }

    // The window's level session while it is the running one (a second level window makes
    // its own and ends this one's).
    TAppLevelSession* GetSession() const { return m_session.IfRunning(TLevelSession::GetInstance()); }
    // The shown level's HUD; null outside a level.
    TLevelHud* GetHud() const { return m_hud.get(); }

private:
    void MakeLevel() override;
    void OpenFinishPanel() override;
    void OnLeavingMessage(const OC50::TString& message) override;
    void UpdateHud() override;
    bool StepPlay() override;
    void OnFadeOutStep() override;
    void EndLevel() override;
    void CarryOutAction() override;
    // For a level number: the cut scene, the mini-game, the level itself or the store.
    void GoToLevelAfterOthers(int32_t level, bool allowBetween);
    // "show" for the player's level, or the loading screen when its world's art is not the
    // one loaded.
    void ShowNextLevel();

    TMadeInstance<TAppLevelSession> m_session;
    std::unique_ptr<TLevelHud> m_hud;
};
