/*
 * Keeps the player profiles and the stored display, sound and play choices, and offers them to Lua
 * as global functions. Values live in the prefs store under a profile's number, the current
 * profile or the installation. Create builds the single instance, which opens the prefs and
 * hiscores and settles which profile is current; ApplyDisplaySettings then brings the stored
 * choices to the display, the sound groups and the cursor. Changing the profile also moves the
 * hiscore name and the volumes along with it.
 */
#include "game/core/player/TPlayerSettings.h"

#include "core/engine/TDisplay.h"
#include "core/engine/display_mode.h"
#include "core/foundation/log.h"
#include "core/shell/TGameState.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TQzHiscores.h"
#include "core/shell/TSettings.h"
#include "core/sound/TSoundManager.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/core/screens/TCustomCursor.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/data/game_names.h"

#include <iterator>

using OC50::TString;

namespace {

constexpr uint32_t kGameWidth = 1024;
constexpr uint32_t kGameHeight = 768;
// Profile numbers count from 0, so these negative owners cannot meet a real profile in the prefs
// calls.
constexpr int kInstallation = -1;
constexpr int kCurrentUser = -2;
// The stored game modes that play with relaxed times: the "Casual" button's, and 2.
constexpr int kCasualGameMode = 1;
constexpr int kRelaxedGameMode = 2;

// 0 and 1 alternate; any other stored number counts by its evenness (no overflow at the ends).
int Toggled(int value) { return value % 2 == 0 ? 1 : 0; }

// Null while there is no display; the callers here test for it.
OC50::TDisplay* Display() { return OC50::TDisplay::GetInstance(); }

// The settings the game reads beyond the engine's: known before the settings file is loaded, so
// that file's elements of these names are no unknown ones.
constexpr OC50::TSettingName kGameSettings[] = {{"voiceoveractive", OC50::ESettingKind::kText}};
// The variable exists for its initializer, which makes the declaration during static
// initialization; nothing reads the value.
[[maybe_unused]] const bool gGameSettingsDeclared = OC50::DeclareSettings(kGameSettings, std::size(kGameSettings));

OC50::TSoundManager* Sound() { return OC50::TSoundManager::GetInstance(); }

} // namespace

bool IsFullScreen() { return Display() && Display()->IsFullscreen(); }

bool IsLetterbox() { return Display() && Display()->GetLetterbox(); }

TPlayerSettings* TPlayerSettings::sInstance = nullptr;

void TPlayerSettings::Create() {
    // The old instance goes first, so it has committed its prefs before the new one opens them.
    Destroy();
    // The pointer is set once the constructor has returned: code run from inside it still gets
    // null from GetInstance.
    sInstance = new TPlayerSettings();
}

TPlayerSettings* TPlayerSettings::GetInstance() { return sInstance; }

void TPlayerSettings::Destroy() {
    delete sInstance;
    sInstance = nullptr;
}

TPlayerSettings::TPlayerSettings() {
    m_highResolution = true;
    // The functions are bound before the stores they use exist, so no script may call them until
    // the constructor is through.
    BindGameGlobals(*this, LuaGlobals());
    m_prefs = std::make_unique<OC50::TPrefsDB>(true);
    m_hiscores = std::make_unique<OC50::TQzHiscores>(true);
    // Needs m_hiscores, since it writes the mode's name into the hiscore user fields.
    SetCurrentGameMode(0);
    // Writing to a profile that does not exist would make nameless profiles up to it.
    const int stored = m_prefs->GetCurrentUser();
    // Three profiles are numbered 0 to 2, so a stored 3 is already outside and becomes -1.
    if (stored >= m_prefs->GetNumUsers()) {
        OC50::WriteLog(TString::Format("Warning: the current profile %d does not exist; no profile is current", stored));
        m_prefs->SetCurrentUser(-1);
    }
    // The number is unchanged here, so nothing is committed; the call is for the hiscore name and
    // the volumes of the profile.
    SetCurrentUser(GetCurrentUser());
}

TPlayerSettings::~TPlayerSettings() {
    // Unbound first, while the prefs and hiscores that the functions work on are still there.
    UnbindGameGlobals(*this, LuaGlobals());
    // The manager's shutdown may have deleted the cursor already: the handle tells.
    if (TCustomCursor* cursor = GetCursor()) {
        cursor->SetImage(nullptr, OC50::TVec2());
        // The manager must let go of the cursor before it is deleted, or it would keep a dangling
        // pointer.
        if (OC50::TWindowManager* manager = OC50::TWindowManager::Instance())
            manager->RemoveTopWindow(cursor);
        delete cursor;
    }
    // Has to come before the reset, while the store can still write its changes.
    m_prefs->Commit();
    m_prefs.reset();
    m_hiscores.reset();
}

// Each row gives the Lua name, the wrapper that pushes the method and a help text. Binding and
// unbinding use this same table, so a new row takes part in both. Lua's IsVoiceOverActive is the
// one name that differs from its method, VoiceOverActive.
TGameGlobals<TPlayerSettings> TPlayerSettings::LuaGlobals() {
    static constexpr TGameGlobal<TPlayerSettings> kGlobals[] = {
        {"CheatsEnabled", &PushGameMember<&TPlayerSettings::CheatsEnabled>,
         "whether the installation's \"cheatmode\" setting lets the developer keys work"},
        {"ToggleFullScreen", &PushGameMember<&TPlayerSettings::ToggleFullScreen>,
         "switches between full screen and a window and stores the choice; false when the display refused"},
        {"ToggleLetterbox", &PushGameMember<&TPlayerSettings::ToggleLetterbox>,
         "switches the letterbox bars on or off and stores the choice; false when the display refused"},
        {"ToggleSoundMute", &PushGameMember<&TPlayerSettings::ToggleSoundMute>,
         "mutes or unmutes every sound for the current player"},
        {"ToggleTutorials", &PushGameMember<&TPlayerSettings::ToggleTutorials>,
         "switches the current player's tutorial hints off or on"},
        {"SetCurrentGameMode", &PushGameMember<&TPlayerSettings::SetCurrentGameMode>,
         "the game mode the hiscores are kept under (outside the modes: nothing)"},
        {"GetNumUsers", &PushGameMember<&TPlayerSettings::GetNumUsers>, "how many player profiles there are"},
        {"CreateNewUser", &PushGameMember<&TPlayerSettings::CreateNewUser>,
         "adds a profile of that name with the current player's volumes and makes it current"},
        {"SetCurrentUser", &PushGameMember<&TPlayerSettings::SetCurrentUser>,
         "makes that profile current (committed at once) and applies its volumes"},
        {"ChangeCurrentUserName", &PushGameMember<&TPlayerSettings::ChangeCurrentUserName>,
         "renames the current profile"},
        {"DeleteUser", &PushGameMember<&TPlayerSettings::DeleteUser>,
         "removes that profile and its scores; the one before it becomes current"},
        {"IsNameInUse", &PushGameMember<&TPlayerSettings::IsNameInUse>,
         "whether a profile has that name, letter case aside"},
        {"QuitToMainMenu", &PushGameMember<&TPlayerSettings::QuitToMainMenu>,
         "pops every dialog down to the root screen"},
        {"GetQZGameModeName", &PushGameMember<&TPlayerSettings::GetQZGameModeName>,
         "the hiscore name of that game mode (outside the modes: empty)"},
        {"IsVoiceOverActive", &PushGameMember<&TPlayerSettings::VoiceOverActive>,
         "whether the installation's \"voiceoveractive\" setting is \"1\""},
        {"IsNeedComic01", &PushGameMember<&TPlayerSettings::IsNeedComic01>,
         "whether the current player has no result for level 1 yet (the opening comic is due)"},
        {"SetGameMode", &PushGameMember<&TPlayerSettings::SetGameMode>, "stores the current player's game mode"},
        {"GetGameMode", &PushGameMember<&TPlayerSettings::GetGameMode>, "the current player's stored game mode"},
    };
    return kGlobals;
}

// Without stored values the game starts in full screen with letterbox; a stored number other than
// 1 means off. May be called again: mode and volumes are applied anew, while an existing cursor is
// kept. Without a window manager the cursor waits for a later call.
void TPlayerSettings::ApplyDisplaySettings() {
    const bool fullscreen = m_prefs->GetInt("fullscreen", 1, kInstallation) == 1;
    const bool letterbox = m_prefs->GetInt("letterbox", 1, kInstallation) == 1;
    OC50::SetDisplayMode(kGameWidth, kGameHeight, fullscreen, letterbox, 0);
    ApplyVolumes();
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    if (!manager || m_cursor.Get())
        return;
    auto* cursor = new TCustomCursor();
    manager->AddTopWindow(cursor);
    m_cursor.Set(cursor);
}

TCustomCursor* TPlayerSettings::GetCursor() const { return static_cast<TCustomCursor*>(m_cursor.Get()); }

// Levels are stored in thousandths, so 750 becomes 0.75. Muting works on the master volume alone,
// which leaves the group levels as they were for the unmute. The defaults appear again in
// CreateNewUser and have to agree with these.
void TPlayerSettings::ApplyVolumes() {
    OC50::TSoundManager* sound = Sound();
    if (!sound)
        return;
    sound->SetGroupVolume(0, float(m_prefs->GetInt("soundlevel", 750, kCurrentUser)) / 1000.0f);
    sound->SetGroupVolume(1, float(m_prefs->GetInt("musiclevel", 500, kCurrentUser)) / 1000.0f);
    sound->SetGroupVolume(2, float(GetVoiceOverLevel()) / 1000.0f);
    sound->SetMasterVolume(m_prefs->GetInt("soundoff", 0, kCurrentUser) == 0 ? 1.0f : 0.0f);
}

int TPlayerSettings::GetVoiceOverLevel() {
    return IsVoiceOverActive() ? m_prefs->GetInt("voiceoverlevel", 750, kCurrentUser) : 0;
}

// A missing setting counts as active; any text other than exactly 1 turns voice-over off.
bool TPlayerSettings::IsVoiceOverActive() { return OC50::TSettings::GetSetting("voiceoveractive", "1") == TString("1"); }

bool TPlayerSettings::VoiceOverActive() { return IsVoiceOverActive(); }

int TPlayerSettings::GetCurrentUser() { return m_prefs->GetCurrentUser(); }

int TPlayerSettings::GetNumUsers() { return m_prefs->GetNumUsers(); }

// True once per instance at most. The flag is set only when the notice is due, so earlier calls do
// not use it up.
bool TPlayerSettings::TakeUnreadableProfileNotice() {
    if (m_profileNoticeSaid || !m_prefs->IsFileUnreadable())
        return false;
    m_profileNoticeSaid = true;
    return true;
}

TString TPlayerSettings::GetUserName(int user) { return m_prefs->GetString("name", "", user); }

TString TPlayerSettings::GetCurrentUserName() { return GetUserName(kCurrentUser); }

// Records what the display really shows, not the last choice; without a display that is 0.
void TPlayerSettings::StoreFullScreenState() {
    m_prefs->SetInt("fullscreen", IsFullScreen() ? 1 : 0, kInstallation, true);
}

bool TPlayerSettings::CheatsEnabled() { return OC50::GetSettingBool("cheatmode"); }

bool TPlayerSettings::ToggleFullScreen() {
    OC50::TDisplay* display = Display();
    if (!display)
        return false;
    if (!display->IsFullscreen()) {
        if (!display->SetFullscreen(true))
            return false;
        // Stored after the display has agreed, so a refused mode is not asked for at the next
        // start.
        m_prefs->SetInt("fullscreen", 1, kInstallation, true);
        return true;
    }
    // Where windows are not allowed the game stays in full screen and nothing is stored. The
    // result is still true: it means no refusal, not that the mode changed.
    if (!display->IsWindowedAllowed())
        return true;
    if (!display->SetFullscreen(false))
        return false;
    m_prefs->SetInt("fullscreen", 0, kInstallation, true);
    return true;
}

bool TPlayerSettings::ToggleLetterbox() {
    OC50::TDisplay* display = Display();
    if (!display)
        return false;
    // Starts from the display's present state rather than the stored one, so the two cannot toggle
    // out of step.
    const bool letterbox = !display->GetLetterbox();
    if (!display->SetLetterbox(letterbox))
        return false;
    m_prefs->SetInt("letterbox", letterbox ? 1 : 0, kInstallation, true);
    return true;
}

// The player's choice goes into the game state before the state is asked, so the answer takes it
// into account. Unmuting with another party still holding the mute stores 0 but leaves the master
// volume at 0.
void TPlayerSettings::ToggleSoundMute() {
    const int muted = Toggled(m_prefs->GetInt("soundoff", 0, kCurrentUser));
    OC50::TGameState* state = OC50::TGameState::GetInstance();
    if (state)
        state->SetState("mute", muted);
    m_prefs->SetInt("soundoff", muted, kCurrentUser, true);
    // Other parties of the game state (portal handlers) may keep the game muted.
    const bool keepMuted = state ? state->QueryMuteGame() : muted != 0;
    if (OC50::TSoundManager* sound = Sound())
        sound->SetMasterVolume(keepMuted ? 0.0f : 1.0f);
}

void TPlayerSettings::ToggleTutorials() {
    m_prefs->SetInt("tutorialsoff", Toggled(m_prefs->GetInt("tutorialsoff", 0, kCurrentUser)), kCurrentUser, true);
}

// Sets the hiscore mode, held in memory only. The player's stored mode is a separate value, see
// SetGameMode.
void TPlayerSettings::SetCurrentGameMode(int mode) {
    if (mode < 0 || mode >= int(kGameModeCount))
        return;
    m_gameMode = mode;
    m_hiscores->SetUserField(2, GetQZGameModeName(mode));
}

void TPlayerSettings::CreateNewUser(TString name) {
    // The count is the first free number: with profiles 0 and 1 the new one is 2, and writing its
    // name there creates it.
    const int user = GetNumUsers();
    m_prefs->SetString("name", name, user, true);
    // A new profile hears what the current one hears.
    m_prefs->SetInt("soundlevel", m_prefs->GetInt("soundlevel", 750, kCurrentUser), user, true);
    m_prefs->SetInt("musiclevel", m_prefs->GetInt("musiclevel", 500, kCurrentUser), user, true);
    m_prefs->SetInt("voiceoverlevel", GetVoiceOverLevel(), user, true);
    m_prefs->SetInt("soundoff", m_prefs->GetInt("soundoff", 0, kCurrentUser), user, true);
    // Comes last, because the reads above go through the current profile and must still find the
    // old one.
    SetCurrentUser(user);
}

// A negative number is accepted and leaves no profile current; the hiscore name and the volumes
// then stay as they were.
void TPlayerSettings::SetCurrentUser(int user) {
    if (user >= GetNumUsers())
        return;
    // Compared before the store is changed, as afterwards the two would be equal.
    const bool changed = user != m_prefs->GetCurrentUser();
    m_prefs->SetCurrentUser(user);
    // Written at once: after a crash the next start must not come back without the player, or
    // with the installation's volumes in place of the player's.
    if (changed)
        m_prefs->Commit();
    if (user < 0)
        return;
    m_hiscores->SetUserField(1, GetCurrentUserName());
    ApplyVolumes();
}

void TPlayerSettings::ChangeCurrentUserName(TString name) { m_prefs->SetString("name", name, kCurrentUser, true); }

// The scores are removed by name, so they go while the profile can still be asked for it.
void TPlayerSettings::DeleteUser(int user) {
    // Outside the profiles there are no scores to remove: the name read would be the current
    // player's (-2) or the installation's.
    if (user >= 0 && user < GetNumUsers())
        m_hiscores->DeleteUser(GetUserName(user));
    m_prefs->DeleteUser(user);
    // The count is read after the removal. Deleting 2 makes 1 current; deleting 0 of three leaves
    // two and takes the last, 1; deleting the only profile gives -1, so none is current.
    const int next = user > 0 ? user - 1 : GetNumUsers() - 1;
    SetCurrentUser(next);
}

// The current player's own name counts too, so renaming to the same name in other letter case is
// reported as in use.
bool TPlayerSettings::IsNameInUse(TString name) {
    const int count = GetNumUsers();
    for (int user = 0; user < count; ++user)
        if (GetUserName(user).Compare(name, OC50::TStringFlags::IgnoreCase) == 0)
            return true;
    return false;
}

void TPlayerSettings::QuitToMainMenu() {
    OC50::TPlatform* platform = OC50::TPlatform::GetInstance();
    OC50::TWindowManager* manager = platform ? platform->GetWindowManager() : nullptr;
    if (!manager)
        return;
    // The top is fetched anew after each pop, and the window without a parent ends the loop as the
    // root. After the pop the old pointer is only compared, which holds even if the window is
    // gone.
    for (OC50::TModalWindow* top = manager->GetTopModal(); top && top->GetParent(); top = manager->GetTopModal()) {
        manager->DoPopModal(top->GetIdString());
        // A window that refuses to go (the root) would keep this loop turning.
        if (manager->GetTopModal() == top)
            break;
    }
}

TString TPlayerSettings::GetQZGameModeName(int mode) {
    return mode >= 0 && mode < int(kGameModeCount) ? TString(kGameModeNames[mode]) : TString();
}

// A missing result reads as 0, the same as one stored as 0.
bool TPlayerSettings::IsNeedComic01() {
    return m_prefs->GetInt(TString::Format("level%d_result", 1), 0, kCurrentUser) == 0;
}

// Stores any number without a range check; PlaysRelaxed treats those other than 1 and 2 as not
// relaxed.
void TPlayerSettings::SetGameMode(int mode) { m_prefs->SetInt("game_mode", mode, kCurrentUser, true); }

int TPlayerSettings::GetGameMode() { return m_prefs->GetInt("game_mode", 0, kCurrentUser); }

// Works without an instance too: the mode is then 0, which is not relaxed.
bool TPlayerSettings::PlaysRelaxed() {
    const int mode = sInstance ? sInstance->GetGameMode() : 0;
    return mode == kCasualGameMode || mode == kRelaxedGameMode;
}
