#pragma once
// Everything that belongs to a player profile or to the installation: the preference database
// and the hiscore store, the current profile, the display choices, the volumes, and the Lua
// functions with which the menus manage profiles and options. One instance between the game's
// init and its shutdown; main thread only.
//
// User indexes: 0 or more a profile, -2 the current profile, -1 the installation.

#include "core/foundation/TString.h"
#include "core/windows/TWindowHandle.h"
#include "game/core/runtime/game_lua.h"

#include <memory>

namespace OC50 {
class TPrefsDB;
class TQzHiscores;
} // namespace OC50

class TCustomCursor;

class TPlayerSettings : public OC50::TLuaBindable {
public:
    // Deletes an existing instance and makes a new one (which binds the Lua functions).
    static void Create();
    // Null before Create.
    static TPlayerSettings* GetInstance();
    // Deletes the instance (committing the database) and unbinds its Lua functions; a script
    // that kept one gets a Lua error when it calls it.
    static void Destroy();

    // The Lua functions it binds from its making to its end.
    static TGameGlobals<TPlayerSettings> LuaGlobals();

    // The display step: the installation's "fullscreen" and "letterbox" give the 1024 by 768
    // display mode (which makes the window and the device), then the volumes, then the cursor
    // window on top (once).
    void ApplyDisplaySettings();
    // Group 0 effects, 1 music, 2 voice-over and the master volume, from the current profile.
    void ApplyVolumes();
    // The cursor window the display step put on top, while it exists.
    TCustomCursor* GetCursor() const;
    int GetVoiceOverLevel();

    OC50::TPrefsDB* GetPrefsDB() const { return m_prefs.get(); }
    int GetCurrentUser();
    int GetNumUsers();
    OC50::TString GetUserName(int user);
    OC50::TString GetCurrentUserName();

    // The installation's "fullscreen" from the display as it stands, committed.
    void StoreFullScreenState();
    bool IsSurveyEnabled() const { return false; }
    void SetHighResolutionAvailable(bool available) { m_highResolution = available; }
    bool IsHighResolutionAvailable() const { return m_highResolution; }
    // Whether the preference file could not be read (the game goes on as at a first start and
    // keeps nothing) and the menu has yet to say so: true once, then false for the run.
    bool TakeUnreadableProfileNotice();

    // The Lua functions' members (bound under the same names).
    bool CheatsEnabled();
    bool ToggleFullScreen();
    bool ToggleLetterbox();
    void ToggleSoundMute();
    void ToggleTutorials();
    void SetCurrentGameMode(int mode);
    void CreateNewUser(OC50::TString name);
    void SetCurrentUser(int user);
    void ChangeCurrentUserName(OC50::TString name);
    void DeleteUser(int user);
    bool IsNameInUse(OC50::TString name);
    void QuitToMainMenu();
    OC50::TString GetQZGameModeName(int mode);
    bool IsNeedComic01();
    void SetGameMode(int mode);
    int GetGameMode();
    // Whether the current player plays with relaxed times: guests' moods fall and monkeys' patience
    // and items' lives run kRelaxedTimeFactor times as long. The meta map's "Casual" button stores
    // mode 1; mode 2 relaxes too, as older profiles stored it; any other mode plays the usual times.
    // Without player settings (tools, tests) the usual times hold.
    static bool PlaysRelaxed();
    static constexpr float kRelaxedTimeFactor = 1.5f;

    static bool IsVoiceOverActive();

private:
    TPlayerSettings();
    ~TPlayerSettings() override;
    TPlayerSettings(const TPlayerSettings&) = delete;
    TPlayerSettings& operator=(const TPlayerSettings&) = delete;

    // "IsVoiceOverActive" for Lua, bound to the instance like the rest.
    bool VoiceOverActive();

    std::unique_ptr<OC50::TPrefsDB> m_prefs;
    std::unique_ptr<OC50::TQzHiscores> m_hiscores;
    int m_gameMode = 0;
    bool m_highResolution = true;
    bool m_profileNoticeSaid = false;
    OC50::TWindowHandle m_cursor;

    static TPlayerSettings* sInstance;
};

// The platform's display state (false without a display).
bool IsFullScreen();
bool IsLetterbox();
