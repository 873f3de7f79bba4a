/*
 * Plays the pages of one cut-scene chapter in file order and then runs the script that swaps to
 * the next part of the game. The constructor queues the pages; OnTimer moves them one by one from
 * m_pages into m_currentPage, updates each until it is done, and calls RunExit when none is left.
 * The Lua buttons shorten this: Next drops the page shown and Skip goes straight to RunExit.
 */
#include "game/screens/cutscene/TCutScene.h"

#include "core/windows/TWindowManager.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/screens/kit/screen_flow.h"

#include "game/core/data/data_element.h"

#include <cstdint>
#include <cstring>

using OC50::TString;

namespace {

// Compared as characters, as the keyboard hands them over.
constexpr int8_t kCutSceneReplayKey = 0x52;   // 'R'
constexpr int8_t kCutSceneNextKey = 0x4E;     // 'N'
constexpr int8_t kCutSceneBackKey = 0x42;     // 'B'
constexpr int8_t kCutSceneFirstChapterKey = 0x31; // '1'
constexpr int8_t kCutSceneLastChapterKey = 0x34;  // '4'

// The chapter's "root" element; null, with a warning, when the document or its root is missing.
TDataElement ChapterRoot(int32_t chapter) {
    return TResourceManager::FindConfigElement(TCutScene::GetChapterPath(chapter), {"root"}, "TCutScene",
                                               "the chapter has no pages");
}

} // namespace

TCutScene::TCutScene() {
    TDataElement root = ChapterRoot(GetCutsceneChapter());
    TDataElement environment = root ? root->FirstChildElement("environment") : nullptr;
    m_environment = std::make_unique<TGraphics>(environment ? environment->FirstChildElement("graphics") : nullptr);
    // Every child of the root except "environment" becomes a page, whatever its name, and their
    // order in the file is the playing order.
    if (root)
        for (TDataElement page = root->FirstChildElement(); page; page = page->NextSiblingElement())
            if (std::strcmp(page->Value(), "environment") != 0)
                m_pages.push_back(std::make_unique<TCutScenePage>(page));
    BindGameGlobals(*this, LuaGlobals());
}

TGameGlobals<TCutScene> TCutScene::LuaGlobals() {
    static constexpr TGameGlobal<TCutScene> kGlobals[] = {
        {"NextButtonClick", &PushGameMember<&TCutScene::NextButtonClick>, "ends the page shown: the next one follows"},
        {"SkipButtonClick", &PushGameMember<&TCutScene::SkipButtonClick>,
         "leaves the cut scene for what follows it"},
    };
    return kGlobals;
}

TCutScene::~TCutScene() {
    m_currentPage.reset();
    m_pages.clear();
    m_environment.reset();
    // Waits until the pages and the environment are gone, since they were built from the
    // configuration being replaced.
    if (m_reloadOnClose)
        if (TResourceManager* resources = TResourceManager::GetInstance())
            resources->ReloadConfig();
    UnbindGameGlobals(*this, LuaGlobals());
}

const char* TCutScene::GetClassName() const { return "TCutScene"; }

void TCutScene::Draw() { DrawScreenSprites(); }

// A tick updates a page, starts the next or exits, never two of these, so the tick that drops a
// finished page leaves its successor to the next one. A chapter without pages exits on the first
// tick.
bool TCutScene::OnTimer() {
    if (m_finished)
        return true;
    TGlobals* globals = TGlobals::GetInstance();
    globals->UpdateTimers();
    const float seconds = globals->GetUITimer().GetDelta();
    m_environment->Update(seconds);
    if (m_currentPage) {
        m_currentPage->Update(seconds);
        if (m_currentPage->IsDone())
            m_currentPage.reset();
    } else if (!m_pages.empty()) {
        m_currentPage = std::move(m_pages.front());
        m_pages.pop_front();
        // The last page has started: nothing is left to skip.
        if (m_pages.empty())
            ShowChild(*this, "btn_skip", false);
    } else {
        RunExit();
    }
    OC50::TWindowManager::InvalidateInstance();
    return true;
}

bool TCutScene::OnKeyDown(int8_t key, int) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (!settings || !settings->CheatsEnabled())
        return true;
    // Swaps to the cut-scene part again, and the screen built then takes its chapter from the
    // stored number. That is why the keys below store the chapter before running it.
    const TString replay = GamePartSwapText(kGamePartCutScene);
    if (key == kCutSceneReplayKey) {
        m_reloadOnClose = true;
        RunScreenScript(replay);
    }
    if (key == kCutSceneNextKey) {
        m_reloadOnClose = true;
        const int32_t chapter = GetCutsceneChapter();
        SetCutsceneChapter(chapter < INT32_MAX ? chapter + 1 : chapter);
        RunScreenScript(replay);
    }
    if (key == kCutSceneBackKey) {
        m_reloadOnClose = true;
        const int32_t chapter = GetCutsceneChapter();
        // Chapter 1 is the floor: from there the key replays chapter 1.
        if (chapter > 1)
            SetCutsceneChapter(chapter - 1);
        RunScreenScript(replay);
    }
    if (key >= kCutSceneFirstChapterKey && key <= kCutSceneLastChapterKey) {
        // '3' is 0x33, so 0x33 - 0x31 + 1 gives chapter 3. Unlike the letter keys, the digits read
        // the configuration again at once and not on close.
        SetCutsceneChapter(key - kCutSceneFirstChapterKey + 1);
        if (TResourceManager* resources = TResourceManager::GetInstance())
            resources->ReloadConfig();
        RunScreenScript(replay);
    }
    return true;
}

// Leaves the rest to the timer: the next tick starts the following page, or exits if this was the
// last.
void TCutScene::NextButtonClick() { m_currentPage.reset(); }

void TCutScene::SkipButtonClick() { RunExit(); }

// The tests run in order. Level 3 goes to the level, as does the first level of a world; of the
// others, kLevelCount goes to the main menu and the rest to the store.
TString TCutScene::GetExitText() {
    const int32_t level = GetLevelNumber();
    if (level == GetFirstLevelOfWorld() || level < 4)
        return GamePartSwapText(kGamePartLevel);
    if (level == kLevelCount)
        return GamePartSwapText(kGamePartMainMenu);
    return GamePartSwapText(kGamePartStore);
}

TString TCutScene::GetChapterPath(int32_t chapter) { return TResourceManager::GetChapterPath(chapter); }

void TCutScene::RunExit() {
    // Set before the script runs, so later ticks return early and cannot run the exit a second
    // time.
    m_finished = true;
    RunScreenScript(GetExitText());
}
