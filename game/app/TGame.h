#pragma once
// The level's window ("GameWindow", named "thegame" by "scripts/game/game.lua"): it owns the
// level session and runs one level's flow, as the panels' scripts drive it through the Lua
// function "SendGameMessage": fade in from black, the start panel, play, the result panel, fade
// out, and then what follows the level (the next or previous level in this window, or the store,
// a cut scene, the mini-game, the meta map or the main menu). Its developer keys act while the
// cheat mode is on. Main thread only.

#include "core/foundation/TString.h"
#include "core/windows/TWindow.h"
#include "core/windows/lua_binding.h"
#include "game/core/TInstanceSerial.h"

#include <cstdint>
#include <memory>

namespace OC50 {
class TSprite;
}

class TAppLevelSession;
class TLevelHud;

class TGame : public OC50::TWindow, public OC50::TLuaBindable {
public:
    enum EState : int32_t {
        kFadingIn = 0,
        kStartPanel = 1,
        kPlaying = 2,
        kResultPanel = 3,
        kFadingOut = 4,
    };
    // What follows the fade-out.
    enum EAction : int32_t {
        kPreviousLevel = 0,
        kNextLevel = 1,
        kNextLevelBetween = 2, // with the cut scene, mini-game or store that lies between
        kRestartLevel = 3,
        kMetaMap = 4,
        kMainMenu = 5,
    };

    static OC50::TWindow* Create();
    static OC50::TClassId ClassId();

    // Binds "SendGameMessage".
    TGame();
    // Ends the level and gives back the game pause it holds; unbinds "SendGameMessage" unless a
    // newer level window holds it.
    ~TGame() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override;
    // The black overlay and the 16 ms timer.
    void Init(OC50::TWindowStyle& style) override;
    // Shows the level at once.
    void PostChildrenInit(OC50::TWindowStyle& style) override;
    // The black fill, then the sprite registry's three sets over it.
    void Draw() override;
    // The overlay while it is not fully faded.
    void PostDraw() override;
    bool OnTimer() override;
    bool OnMouseDown(const OC50::TPoint& point) override;
    bool OnMouseMove(const OC50::TPoint& point) override;
    // Escape opens the pause dialog.
    bool OnChar(OC50::TString character) override;
    // The developer keys.
    bool OnKeyDown(int8_t key, int modifiers) override;

    // The flow's entry point, for the panels' scripts and for the window itself. Texts it does
    // not know are ignored; a message is taken in any state.
    void SendGameMessage(OC50::TString message);

    int32_t GetState() const { return m_state; }
    int32_t GetPendingAction() const { return m_pendingAction; }
    float GetFadeAlpha() const { return m_fadeAlpha; }
    // The window's level session while it is the running one (a second level window makes
    // its own and ends this one's).
    TAppLevelSession* GetSession() const;
    const std::shared_ptr<OC50::TSprite>& GetOverlay() const { return m_overlay; }
    // The shown level's HUD; null outside a level.
    TLevelHud* GetHud() const { return m_hud.get(); }
    // Whether the window holds the game pause it takes from "show" to the start panel.
    bool HoldsGamePause() const { return m_holdsGamePause; }

private:
    void ShowLevel();
    void OpenResultPanel();
    void Leave(int32_t action);
    // The end of the fade-out: the level ends and the pending action is carried out.
    void EndLevel();
    void CarryOutAction();
    // For a level number: the cut scene, the mini-game, the level itself or the store.
    void GoToLevelAfterOthers(int32_t level, bool allowBetween);
    // "show" for the player's level, or the loading screen when its world's art is not the
    // one loaded.
    void ShowNextLevel();
    void HoldGamePause(bool hold);
    void ShowTutorialsOff(bool show);
    // A panel's script, with this window as the script's current window.
    void RunPanel(const char* code);
    // Any other text, in the window script.
    void RunScript(const char* code);

    TMadeInstance<TAppLevelSession> m_session;
    std::unique_ptr<TLevelHud> m_hud;
    int32_t m_state = kFadingIn;
    int32_t m_pendingAction = kNextLevel;
    float m_fadeAlpha = 1.0f;
    std::shared_ptr<OC50::TSprite> m_overlay;
    bool m_holdsGamePause = false;
    // Set once the action has handed the screen to another game part or the store: the timer
    // steps left before the window goes do nothing.
    bool m_handedOver = false;
};
