#pragma once
// A level file and the game's singletons over a temporary asset tree, for the level's score
// and session made without the engine running: the level file sits in the resource manager's
// cache as the level part's load puts it there, the task costs are loaded, the game timer runs
// on the test's clock, and every sound the game asks for is recorded. Progress goes to the
// installation's values (no profile).
#include "core/shell/TPrefsDB.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/store_config.h"
#include "game/core/GameAssetTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qzgametest {

// Rewards of the fixture's task costs: 2 for customers, 3 for the score.
constexpr const char* kFixtureTaskCosts =
    "<root combo_menu_length='2' combo_order_length='2' combo_money_length='3' customers_catered='2'"
    " monkey_catered='2' level_score='3' use_salute='3'/>";

class LevelFixture : public GameAssetTree {
protected:
    void SetUp() override {
        GameAssetTree::SetUp();
        Add("config/tasks_costs.xml", kFixtureTaskCosts);
        Add("levels/pack01.xml", "<levels/>");
        Mount();
        TGlobals::Create();
        TPlayerSettings::Create();
        TResourceManager::Create();
        // The level part's load takes the level file into the cache.
        TResourceManager::GetInstance()->QueueFolder("levels", true);
        TResourceManager::GetInstance()->LoadStep();
        LoadCosts();
        TSoundPlayer::SetPlayObserver([this](const OC50::TString& name) { m_sounds.emplace_back(name.CStr()); });
        // The timers' first frames start from here.
        TGlobals::GetInstance()->UpdateTimers();
    }

    void TearDown() override {
        TLevelSession::DestroyInstance();
        TLevelSession::SetCreator(nullptr);
        TSoundPlayer::SetPlayObserver(nullptr);
        ForgetCosts();
        GameAssetTree::TearDown();
    }

    // Replaces the level file, read again in place as the resource manager reloads.
    void SetLevelFile(const std::string& text) {
        Add("levels/pack01.xml", text);
        TResourceManager::GetInstance()->ReloadConfig();
        // The costs follow the files read again; a level's start reads them.
        LoadCosts();
    }

    static OC50::TPrefsDB& Prefs() { return *TPlayerSettings::GetInstance()->GetPrefsDB(); }
    // Any value, where the progress functions would clamp it.
    static void StoreLevelNumber(int level) { Prefs().SetInt("level_number", level, -1, false); }
    static int Stored(const char* key) { return Prefs().GetInt(key, -99, -1); }
    // What the preference file holds for the installation, read by a second reader: only what
    // was committed.
    static int Committed(const char* key) {
        OC50::TPrefsDB reader(false);
        return reader.GetInt(key, -99, -1);
    }

    // One frame of the given milliseconds on both timers.
    void Frame(uint32_t ms = 16) {
        m_now += ms;
        TGlobals::GetInstance()->UpdateTimers();
    }

    std::string Sounds() const {
        std::string text;
        for (const std::string& name : m_sounds)
            text += (text.empty() ? "" : " ") + name.substr(name.rfind('/') + 1);
        return text;
    }

    std::vector<std::string> m_sounds;
};

} // namespace qzgametest
