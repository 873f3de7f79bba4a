// Player settings and profiles through the game's own start-up and its Lua functions: a scripted
// profile session and what it leaves in the preference file, the next start's volumes, the
// profile edge cases and bad input.
#include "core/shell/TPrefsDB.h"
#include "core/shell/TSettings.h"
#include "core/sound/TSoundManager.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "core/shell/TPlatform.h"
#include "game/GameRun.h"
#include "game/core/player/TPlayerSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;
using OC50::TPrefsDB;

TPlayerSettings* Settings() { return TPlayerSettings::GetInstance(); }
TPrefsDB* SettingsPrefs() { return Settings()->GetPrefsDB(); }

// The member order is relied on: ReadVolumes fills the struct by position, with groups 0, 1 and 2
// first and the master last.
struct Volumes {
    float effects, music, voice, master;
};

// The sound manager answers a group's volume times the master volume: the groups are read
// with the master at 1 for a moment.
Volumes ReadVolumes() {
    OC50::TSoundManager* sound = OC50::TSoundManager::GetInstance();
    // Group -1 stands for the master volume. It is saved first and put back after the reads, so a
    // muted game stays muted; with the master left at 0 each group would read 0 whatever its own
    // volume.
    const float master = sound->GetVolume(-1);
    sound->SetMasterVolume(1.0f);
    const Volumes volumes{sound->GetVolume(0), sound->GetVolume(1), sound->GetVolume(2), master};
    sound->SetMasterVolume(master);
    return volumes;
}

class PlayerSettingsTest : public GameRun {};

TEST_F(PlayerSettingsTest, AProfileSessionThroughLuaIsStoredAndTheNextStartAppliesItsVolumes) {
    Probe session;
    session.afterInit = [] {
        // A newly created profile becomes current, so SetCurrentUser(0) has to come before the
        // toggles and the renaming, or they would change Bob. Deleting profile 1 at the end leaves
        // Ann's profile, now Anna, as the current one.
        LuaDo("CreateNewUser('Ann') CreateNewUser('Bob') SetCurrentUser(0) ToggleSoundMute() ToggleTutorials() "
              "ChangeCurrentUserName('Anna') DeleteUser(1)");
        EXPECT_EQ("1", LuaEval("GetNumUsers()"));
        EXPECT_EQ(0, Settings()->GetCurrentUser());
    };
    EXPECT_EQ(0, Run(session));
    // Bob leaves no keys behind. The line tutorialsoff=1 is there because of the toggle; a new
    // profile does not store that key.
    EXPECT_EQ("install curuser=0\n"
              "user 0 musiclevel=500\n"
              "user 0 name=Anna\n"
              "user 0 soundlevel=750\n"
              "user 0 soundoff=1\n"
              "user 0 tutorialsoff=1\n"
              "user 0 voiceoverlevel=750\n",
              DumpPrefs());

    // Anna's volumes at the next start: muted, the group volumes her profile holds.
    Probe next;
    // Filled inside the probe, while the sound manager is running, and checked after the run has
    // ended.
    Volumes volumes{};
    next.afterInit = [&] {
        EXPECT_EQ("Anna", Str(Settings()->GetCurrentUserName()));
        volumes = ReadVolumes();
    };
    EXPECT_EQ(0, Run(next));
    struct SettingsRow {
        const char* what;
        float got, expected;
    };
    // Levels are stored in thousandths: 750 gives 0.75 and 500 gives 0.5. The master is 0 because
    // the profile holds soundoff=1.
    for (const SettingsRow& row : {SettingsRow{"effects (group 0)", volumes.effects, 0.75f}, SettingsRow{"music (group 1)", volumes.music, 0.5f},
                           SettingsRow{"voice-over (group 2)", volumes.voice, 0.75f}, SettingsRow{"master", volumes.master, 0.0f}})
        EXPECT_FLOAT_EQ(row.expected, row.got) << row.what;
}

// Lua helpers of the tables below.
constexpr const char* kHelpers =
    "function Reset() while GetNumUsers() > 0 do DeleteUser(0) end end "
    "function Make(...) Reset() for _, name in ipairs({...}) do CreateNewUser(name) end end";

std::string JoinInts(std::initializer_list<int> values) {
    std::string text;
    for (int value : values)
        text += (text.empty() ? "" : " ") + std::to_string(value);
    return text;
}

// "<current>:<name>,<name>..."
std::string Names() {
    // With no current profile the text starts with "-1:". A nameless profile leaves an empty
    // place, so "3:A,B,," means four profiles, the last two without a name and the last one
    // current.
    std::string text = std::to_string(Settings()->GetCurrentUser()) + ":";
    for (int user = 0; user < Settings()->GetNumUsers(); ++user)
        text += (user ? "," : "") + Str(Settings()->GetUserName(user));
    return text;
}

// The numbers come in the order sound, music, sound off, voice-over. The fallback -9 is not a
// value the tables store, so a missing key stands out in the text.
std::string SoundOptions(int user) {
    return JoinInts({SettingsPrefs()->GetInt("soundlevel", -9, user), SettingsPrefs()->GetInt("musiclevel", -9, user),
                 SettingsPrefs()->GetInt("soundoff", -9, user), SettingsPrefs()->GetInt("voiceoverlevel", -9, user)});
}

// Any group other than 0 and 1 gives the voice-over volume. Reading goes through ReadVolumes, so
// the result does not depend on the master being muted.
float GroupVolume(int group) {
    const Volumes volumes = ReadVolumes();
    return group == 0 ? volumes.effects : group == 1 ? volumes.music : volumes.voice;
}

// One step of a table: setUp, then the Lua text, then the comparison of got with expected.
struct SettingsRow {
    const char* what;
    std::function<void()> setUp;  // may be empty
    const char* lua;
    std::function<std::string()> got;
    std::string expected;
};

// Nothing is reset between rows, so their order matters: a row with an empty Lua text checks the
// state the rows before it left. Rows that need a known start call Make, which deletes all
// profiles first and leaves the last name given as the current one.
void RunRows(const std::vector<SettingsRow>& rows) {
    LuaDo(kHelpers);
    for (const SettingsRow& row : rows) {
        SCOPED_TRACE(row.what);
        // A row gives nullptr when it has no set-up, which makes an empty std::function; calling
        // that would throw std::bad_function_call.
        if (row.setUp)
            row.setUp();
        LuaDo(row.lua);
        EXPECT_EQ(row.expected, row.got()) << row.what;
    }
}

// Puts the evaluation off until the row is checked, since the table is built before any of its Lua
// has run. Just the pointer is captured, so the expression has to outlive the table, as the string
// literals used here do.
std::function<std::string()> Lua(const char* expression) {
    return [expression] { return LuaEval(expression); };
}

// Reads from the current profile, user -2, and gives "-9" when the key is missing.
std::string Stored(const char* key) { return std::to_string(SettingsPrefs()->GetInt(key, -9, -2)); }

// This setting does not belong to a profile, so Reset and Make leave it as it is, and a row that
// switches it off affects the later rows until one sets "1" again.
void SetVoiceOver(const char* value) { OC50::TSettings::SetSetting("voiceoveractive", value); }

// The value has to be stored before ApplyVolumes is called, because that call passes what the
// profile holds on to the sound manager.
void SetAndApply(const char* key, int value) {
    SettingsPrefs()->SetInt(key, value, -2, true);
    Settings()->ApplyVolumes();
}

TEST_F(PlayerSettingsTest, ProfileEdgeCases) {
    Probe probe;
    probe.afterInit = [] {
        // State runs on from row to row. The profile made with the voice-over off stores level 0
        // and then gets 900, but group 2 stays at 0. After a delete the last remaining profile is
        // current: removing A from A, B, C gives "1:B,C". The opening comic is needed while level
        // 1's result is absent or 0, and no longer once it is 1.
        RunRows({
            {"first profile while none is current", nullptr, "Make('A')", [] { return SoundOptions(0); },
             "750 500 0 750"},
            {"first profile with the voice-over off", [] { SetVoiceOver("0"); }, "Make('A')",
             [] { return SoundOptions(0); }, "750 500 0 0"},
            {"voice-over off: group 2 silent whatever the profile holds", [] { SetAndApply("voiceoverlevel", 900); },
             "", [] { return std::to_string(GroupVolume(2)); }, "0.000000"},
            {"only \"1\" switches the voice-over on", [] { SetVoiceOver("yes"); }, "", Lua("IsVoiceOverActive()"),
             "false"},
            {"voice-over on again: group 2 from the profile",
             [] {
                 // The switch has to be set before the volumes are applied. Group 2 then reads 0.9
                 // from the 900 stored two rows earlier, so switching the voice-over off did not
                 // overwrite the profile's own level.
                 SetVoiceOver("1");
                 Settings()->ApplyVolumes();
             },
             "", [] { return std::to_string(GroupVolume(2)); }, "0.900000"},
            {"a name differing in case is in use", nullptr, "Make('Ann')", Lua("IsNameInUse('aNN')"), "true"},
            {"the name with a trailing blank is not", nullptr, "", Lua("IsNameInUse('Ann ')"), "false"},
            {"delete profile 0 of three", nullptr, "Make('A', 'B', 'C') DeleteUser(0)", Names, "1:B,C"},
            {"delete profile 2 of three", nullptr, "Make('A', 'B', 'C') SetCurrentUser(0) DeleteUser(2)", Names,
             "1:A,B"},
            {"delete the only profile", nullptr, "Make('A') DeleteUser(0)", Names, "-1:"},
            {"tutorials toggled twice", nullptr, "Make('A') ToggleTutorials() ToggleTutorials()",
             [] { return Stored("tutorialsoff"); }, "0"},
            {"tutorials toggled once", nullptr, "ToggleTutorials()", [] { return Stored("tutorialsoff"); }, "1"},
            {"SetGameMode(1) stores 1", nullptr, "SetGameMode(1)",
             [] { return Stored("game_mode") + " " + LuaEval("GetGameMode()"); }, "1 1"},
            {"game mode names", nullptr, "",
             [] { return LuaEval("GetQZGameModeName(0)") + "|" + LuaEval("GetQZGameModeName(1)"); },
             "mn_lagoon_fever_gamemode1|"},
            {"a new profile needs the opening comic", nullptr, "Make('A')", Lua("IsNeedComic01()"), "true"},
            {"still after failing level 1", [] { SettingsPrefs()->SetInt("level1_result", 0, -2, false); }, "",
             Lua("IsNeedComic01()"), "true"},
            {"not after passing it", [] { SettingsPrefs()->SetInt("level1_result", 1, -2, false); }, "",
             Lua("IsNeedComic01()"), "false"},
            {"no developer mode in the sample tree", nullptr, "", Lua("CheatsEnabled()"), "false"},
            {"the game offers no survey", nullptr, "",
             [] { return std::string(Settings()->IsSurveyEnabled() ? "true" : "false"); }, "false"},
        });
    };
    EXPECT_EQ(0, Run(probe));
}

TEST_F(PlayerSettingsTest, BadArgumentsFromLuaChangeNothingUnexpected) {
    Probe probe;
    probe.afterInit = [] {
        // Missing arguments, NaN and tables read as 0, while huge numbers saturate at the int
        // limits: SetGameMode(1e300) stores 2147483647. A negative index leaves no profile
        // current. Volume levels are not clamped, so -5 gives -0.005 and 5000 gives 5. A stored
        // switch counts as on when it is not 0, so toggling from 7 or from -1 gives 0.
        RunRows({
            {"SetCurrentUser(-2) leaves none current", nullptr, "Make('A', 'B') SetCurrentUser(-2)", Names, "-1:A,B"},
            {"SetCurrentUser() reads nil as 0", nullptr, "SetCurrentUser()", Names, "0:A,B"},
            {"SetCurrentUser(NaN) reads 0", nullptr, "SetCurrentUser(1) SetCurrentUser(0/0)", Names, "0:A,B"},
            {"SetCurrentUser(huge) is past the profiles", nullptr, "SetCurrentUser(1e300)", Names, "0:A,B"},
            {"SetCurrentUser(-huge) leaves none current", nullptr, "SetCurrentUser(-1e300)", Names, "-1:A,B"},
            {"SetCurrentUser of a table reads 0", nullptr, "SetCurrentUser({})", Names, "0:A,B"},
            {"SetCurrentUser one past the end", nullptr, "SetCurrentUser(2)", Names, "0:A,B"},
            {"CreateNewUser() makes a nameless profile", nullptr, "CreateNewUser()", Names, "2:A,B,"},
            {"CreateNewUser of a table likewise", nullptr, "CreateNewUser({})", Names, "3:A,B,,"},
            {"a name of 10,000 characters", nullptr, "Make(string.rep('x', 10000))",
             [] { return std::to_string(Settings()->GetCurrentUserName().ByteLength()); }, "10000"},
            {"DeleteUser with no profiles", nullptr, "Reset() DeleteUser(0) DeleteUser(-1) DeleteUser()", Names,
             "-1:"},
            {"DeleteUser(-1) removes nothing and makes the last current", nullptr,
             "Make('A', 'B') SetCurrentUser(0) DeleteUser(-1)", Names, "1:A,B"},
            {"DeleteUser one past the end likewise", nullptr, "SetCurrentUser(0) DeleteUser(2)", Names, "1:A,B"},
            {"DeleteUser(huge) removes nothing; no profile follows it", nullptr, "SetCurrentUser(0) DeleteUser(1e300)",
             Names, "0:A,B"},
            {"DeleteUser(-huge) makes the last current", nullptr, "SetCurrentUser(0) DeleteUser(-1e300)", Names,
             "1:A,B"},
            {"IsNameInUse()", nullptr, "", Lua("IsNameInUse()"), "false"},
            {"GetQZGameModeName(NaN) reads mode 0", nullptr, "", Lua("GetQZGameModeName(0/0)"),
             "mn_lagoon_fever_gamemode1"},
            {"GetQZGameModeName(-1)", nullptr, "", Lua("GetQZGameModeName(-1)"), ""},
            {"SetGameMode(huge) saturates", nullptr, "SetGameMode(1e300)", Lua("GetGameMode()"), "2147483647"},
            {"soundlevel -5 is kept as the group's volume", [] { SetAndApply("soundlevel", -5); }, "",
             [] { return std::to_string(GroupVolume(0)); }, "-0.005000"},
            {"soundlevel 5000 likewise", [] { SetAndApply("soundlevel", 5000); }, "",
             [] { return std::to_string(GroupVolume(0)); }, "5.000000"},
            {"soundoff 7 counts as on: the toggle clears it", [] { SettingsPrefs()->SetInt("soundoff", 7, -2, true); },
             "ToggleSoundMute()", [] { return Stored("soundoff"); }, "0"},
            {"ToggleTutorials from a stored -1", [] { SettingsPrefs()->SetInt("tutorialsoff", -1, -2, true); },
             "ToggleTutorials()", [] { return Stored("tutorialsoff"); }, "0"},
        });
    };
    // After the player settings are gone their functions are unbound, and one a script kept
    // raises a Lua error when called.
    probe.steps.push_back([] {
        // Shutdown sets the global names to nil, so the functions are first kept under other
        // names; without these copies there would be nothing left to call afterwards.
        LuaDo("gKeptGetNumUsers = GetNumUsers gKeptGetStringXML = GetStringXML");
        return true;
    });
    std::string afterShutdown;
    probe.afterShutdown = [&] {
        // Lua still runs at this point. The pcall catches the error and returns false and the
        // message, and select(2, ...) picks the message. One function comes from the player
        // settings and the other does not, so more than one object's bindings are checked.
        afterShutdown = LuaEval("type(GetNumUsers)") + " " + LuaEval("type(GetStringXML)") + "|" +
                        LuaEval("select(2, pcall(gKeptGetNumUsers))") + "|" +
                        LuaEval("select(2, pcall(gKeptGetStringXML, 'x'))");
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ("nil nil|bound native function called after its object was destroyed|"
              "bound native function called after its object was destroyed",
              afterShutdown);
}

TEST_F(PlayerSettingsTest, QuitToMainMenuPopsEveryModalThatHasAParentAndStopsAtOneThatWillNotGo) {
    Probe probe;
    probe.afterInit = [] {
        OC50::TWindowManager* manager = OC50::TPlatform::GetInstance()->GetWindowManager();
        // The root is the window that has to be on top again once the three modals pushed over it
        // are gone. A null root ends the lambda here, before it is used as a child below.
        OC50::TModalWindow* root = manager->GetRootWindow();
        ASSERT_NE(nullptr, root);
        for (int i = 0; i < 3; ++i)
            manager->PushModal(new OC50::TModalWindow());
        LuaDo("QuitToMainMenu()");
        manager->DeletePendingWindows();
        EXPECT_EQ(root, manager->GetTopModal());

        // A root screen inside another window has a parent but is never popped.
        OC50::TWindow holder;
        // With a parent, the root looks like one more window to pop, but it stays on top. A loop
        // that went on as long as the top window has a parent would not end here, so the call
        // returning at all is part of the check.
        holder.AddChild(root, false);
        LuaDo("QuitToMainMenu()");
        EXPECT_EQ(root, manager->GetTopModal());
        // The holder lives on the stack, so the root has to be taken out before the lambda ends;
        // otherwise it would stay tied to a window that no longer exists.
        holder.RemoveChild(root);
    };
    EXPECT_EQ(0, Run(probe));
}

TEST_F(PlayerSettingsTest, AStoredCurrentProfilePastTheProfilesBecomesNone) {
    Probe first;
    first.afterInit = [] {
        LuaDo("CreateNewUser('Ann')");
        // Written straight to the installation's key, user -1, as a text. Ann's profile is index
        // 0, so 3 lies past the end of the list.
        SettingsPrefs()->SetString("curuser", "3", -1, true);
    };
    EXPECT_EQ(0, Run(first));
    Probe second;
    // The stored index is read at start-up, which is why a second run is needed. The profile
    // itself survives; there is just no current one, and the toggles then have to work without a
    // profile.
    second.afterInit = [] {
        EXPECT_EQ("-1:Ann", Names());
        LuaDo("ToggleSoundMute() ToggleTutorials()");
        EXPECT_EQ(1, Settings()->GetNumUsers()) << "no nameless profiles were made";
    };
    EXPECT_EQ(0, Run(second));
}

TEST_F(PlayerSettingsTest, AnUnreadablePreferenceFileIsLeftAloneAndAnotherKeyFindsNoProfiles) {
    const std::string junk(4096, 'j');
    // The junk has to be in place before the run, because the preferences are read as the game
    // starts.
    qztest::WriteFile(PrefsPath(), junk);
    Probe unreadable;
    unreadable.afterInit = [] {
        // Profiles still work in memory although the file could not be read; the check after the
        // run shows that none of this was written over it.
        LuaDo("CreateNewUser('Ann') ToggleSoundMute()");
        EXPECT_EQ("0:Ann", Names());
    };
    EXPECT_EQ(0, Run(unreadable));
    EXPECT_EQ(junk, qztest::ReadFile(PrefsPath()));
    EXPECT_NE(std::string::npos, Log().find("ERROR: TPrefsDB: cannot read"));

    // Removes the junk so that the next run can create a file of its own, which the two runs after
    // it then open.
    std::filesystem::remove(PrefsPath());
    Probe make;
    make.afterInit = [] { LuaDo("CreateNewUser('Ann')"); };
    EXPECT_EQ(0, Run(make));
    Probe otherKey;
    otherKey.afterInit = [] { EXPECT_EQ("-1:", Names()); };
    // The file just written holds Ann, but under another key no profile is found.
    EXPECT_EQ(0, Run(otherKey, "options=encryptionkey=abcdefghIJKL"));
    Probe again;
    // Back with the default options Ann is there again, so the run with the other key did not
    // replace the file it could not use.
    again.afterInit = [] { EXPECT_EQ("0:Ann", Names()); };
    EXPECT_EQ(0, Run(again));
}

} // namespace
