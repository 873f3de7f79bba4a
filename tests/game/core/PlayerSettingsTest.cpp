// Player settings and profiles through the game's own start-up and its Lua functions: a scripted
// profile session and what it leaves in the preference file, the next start's volumes, the
// profile edge cases and bad input.
#include "core/shell/TPrefsDB.h"
#include "core/shell/TSettings.h"
#include "core/sound/TSoundManager.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/shell/TPlatform.h"
#include "game/GameRun.h"
#include "game/core/TPlayerSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;
using OC50::TPrefsDB;

TPlayerSettings* Settings() { return TPlayerSettings::GetInstance(); }
[[maybe_unused]] TPrefsDB* Prefs() { return Settings()->GetPrefsDB(); }

struct Volumes {
    float effects, music, voice, master;
};

// The sound manager answers a group's volume times the master volume: the groups are read
// with the master at 1 for a moment.
Volumes ReadVolumes() {
    OC50::TSoundManager* sound = OC50::TSoundManager::GetInstance();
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
        LuaDo("CreateNewUser('Ann') CreateNewUser('Bob') SetCurrentUser(0) ToggleSoundMute() ToggleTutorials() "
              "ChangeCurrentUserName('Anna') DeleteUser(1)");
        EXPECT_EQ("1", LuaEval("GetNumUsers()"));
        EXPECT_EQ(0, Settings()->GetCurrentUser());
    };
    EXPECT_EQ(0, Run(session));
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
    Volumes volumes{};
    next.afterInit = [&] {
        EXPECT_EQ("Anna", Str(Settings()->GetCurrentUserName()));
        volumes = ReadVolumes();
    };
    EXPECT_EQ(0, Run(next));
    struct Row {
        const char* what;
        float got, expected;
    };
    for (const Row& row : {Row{"effects (group 0)", volumes.effects, 0.75f}, Row{"music (group 1)", volumes.music, 0.5f},
                           Row{"voice-over (group 2)", volumes.voice, 0.75f}, Row{"master", volumes.master, 0.0f}})
        EXPECT_FLOAT_EQ(row.expected, row.got) << row.what;
}

} // namespace
