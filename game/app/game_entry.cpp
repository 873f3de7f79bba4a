#include "game/app/game_entry.h"

#include "core/engine/TDisplay.h"
#include "core/engine/TDisplayModeList.h"
#include "core/engine/engine_main.h"
#include "core/foundation/TFile.h"
#include "core/foundation/log.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TSettings.h"
#include "core/windows/TLuaConsole.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "game/core/screens/TCustomLoader.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/screens/TScreenFade.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/sound/TMusicPlayer.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/runtime/TStateDump.h"
#include "game/core/data/game_names.h"
#include "game/core/data/game_tables.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TClickSparkles.h"
#include "game/app/TGame.h"
#include "game/app/game_state_dump.h"
#include "game/core/level/TLevelSession.h"
#include "game/effects/windows/TCustomTextEdit.h"
#include "game/effects/windows/TFxWindow.h"
#include "game/effects/windows/TRolloverWindow.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/minigame/TMiniGame.h"
#include "game/minigame/TMiniGamePanelFinish.h"
#include "game/minigame/TMiniGamePanelStart.h"
#include "game/screens/menu/TChoosePlayer.h"
#include "game/screens/collections/TCollections.h"
#include "game/screens/menu/TCredits.h"
#include "game/screens/cutscene/TCutScene.h"
#include "game/screens/menu/TMainMenu.h"
#include "game/screens/map/TMetaMap.h"
#include "game/screens/store/TStore.h"

#include <cstdio>
#include "game/screens/menu/TOptions.h"
#include "game/screens/panels/TPanelExcellent.h"
#include "game/screens/panels/TPanelFail.h"
#include "game/screens/panels/TPanelNormal.h"
#include "game/screens/panels/TPanelStart.h"
#include "game/screens/trophies/TTrophies.h"

#include <string>

using OC50::TPlatform;
using OC50::TString;

// The game's version, from the build: the log's first line, the setting "version" and the
// hiscore rows carry it.
extern "C" const char qz_executable_version[] = QZ_GAME_VERSION;

namespace {

constexpr uint32_t kHighResolutionWidth = 1024;
constexpr uint32_t kHighResolutionHeight = 768;
constexpr int kConsoleWidth = 768;
constexpr int kConsoleHeight = 576;

OC50::TWindowManager* WindowManager() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetWindowManager() : nullptr;
}

void SetNumberedNames(const char* baseKey, const char* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        TPlatform::SetSetting(TString::Format("%s%d", baseKey, int(i + 1)), names[i]);
}

// Screens still open at shutdown would otherwise be deleted by the engine after the game's
// singletons are gone, and their destructors may reach them.
void PopScreens() {
    OC50::TWindowManager* manager = WindowManager();
    if (!manager)
        return;
    for (OC50::TModalWindow* top = manager->GetTopModal(); top && top != manager->GetRootWindow();
         top = manager->GetTopModal()) {
        manager->PopModal();
        if (manager->GetTopModal() == top)
            break;
    }
    manager->DeletePendingWindows();
}

// What the game gives the window script, at start-up and each time the engine starts it again:
// the game's window types, the functions of the game's objects alive (those made since bind
// themselves) and the main loop, which brings the game up through its loading screen.
void StartWindowScript(OC50::TWindowScript& script) {
    // In this order: a later type of the same name replaces an earlier one ("TextEdit").
    script.AddWindowType("GameWindow", TGame::ClassId());
    script.AddWindowType("MiniGameWindow", TMiniGame::ClassId());
    script.AddWindowType("StoreWindow", TStore::ClassId());
    // The antiquary's screen, which the store opens as a dialog.
    script.AddWindowType("Collections", TCollections::ClassId());
    script.AddWindowType("MainMenu", TMainMenu::ClassId());
    script.AddWindowType("CustomLoader", TCustomLoader::ClassId());
    script.AddWindowType("OptionsWindow", TOptions::ClassId());
    script.AddWindowType("ChoosePlayerWindow", TChoosePlayer::ClassId());
    script.AddWindowType("CreditsWindow", TCredits::ClassId());
    script.AddWindowType("MetaMap", TMetaMap::ClassId());
    script.AddWindowType("Trophies", TTrophies::ClassId());
    script.AddWindowType("CutScene", TCutScene::ClassId());
    script.AddWindowType("PanelStart", TPanelStart::ClassId());
    script.AddWindowType("PanelExcellent", TPanelExcellent::ClassId());
    script.AddWindowType("PanelNormal", TPanelNormal::ClassId());
    script.AddWindowType("PanelFail", TPanelFail::ClassId());
    // The mini-game level's start and finish dialogs.
    script.AddWindowType("MiniGameStart", TMiniGamePanelStart::ClassId());
    script.AddWindowType("MiniGameFinish", TMiniGamePanelFinish::ClassId());
    script.AddWindowType("RolloverWindow", TRolloverWindow::ClassId());
    script.AddWindowType("FxWindow", TFxWindow::ClassId());
    script.AddWindowType("TextEdit", TCustomTextEdit::ClassId());
    BindLiveGameGlobals(script.GetOwnState());
    script.DoLuaFile("scripts/mainloop.lua");
}

} // namespace

void SetGameSettings() {
    TPlatform::SetSetting("gamename", kGameName);
    TPlatform::SetSetting("publisher", "7tides");
    TPlatform::SetSetting("softwaretextureculling", "1");
    // The key of the saved data is no part of the program: it comes from "settings.xml".
    // Asked here first, so the line of a missing key is written before the log opens.
    const TString key = OC50::SavedDataKey();
    TPlatform::SetSetting("encryptionkey", key);
    TPlatform::SetSetting("qzgamehandle", kGameName);
    SetNumberedNames("qzgamemodename", kGameModeNames, std::size(kGameModeNames));
    SetNumberedNames("qzgamemedalname", kGameMedalNames, std::size(kGameMedalNames));
}

bool HasHighResolutionMode(const OC50::TDisplayModeList& modes) {
    for (const OC50::TDisplayMode* mode = modes.GetNext(nullptr); mode; mode = modes.GetNext(mode))
        if (mode->width >= kHighResolutionWidth && mode->height >= kHighResolutionHeight)
            return true;
    return false;
}

bool GameInit(const char*) {
    TPlatform* platform = TPlatform::GetInstance();
    // Without its asset tree the game has nothing to show: said once, and the process ends with
    // an error code rather than running an empty window.
    if (!OC50::FileExists("settings.xml") && !OC50::FileExists("strings.xml")) {
        OC50::WriteLog("ERROR: No game assets: neither settings.xml nor strings.xml is in the asset folder");
        std::fputs("No game assets: neither settings.xml nor strings.xml is in the asset folder\n", stderr);
        if (platform && platform->GetData())
            platform->GetData()->PostQuit(kNoAssetsExitCode);
        return false;
    }

    TGameStrings::Create();
    TPlatform::SetSetting("windowtitle", TGameStrings::GetInstance()->GetStringXML("windowtitle", "", "", "", "", ""));

    TPlayerSettings::Create();
    TPlayerSettings::GetInstance()->ApplyDisplaySettings();

    TGlobals::Create();
    TResourceManager::Create();
    TSpriteHolder::Create();
    TMusicPlayer::Create();
    TSoundPlayer::Create();
    ShowStartCursor();

    OC50::TWindowManager* manager = platform ? platform->GetWindowManager() : nullptr;
    TLevelSession::SetCreator(&TAppLevelSession::Make);
    AddGameStateSections();
    if (manager)
        manager->StartScript(&StartWindowScript);

    OC50::LuaConsole().Init(kConsoleWidth, kConsoleHeight);
    // The fades' veil first: the click effects, put on top after it, draw under it.
    if (manager) {
        TScreenFade::Install(*manager);
        TClickSparkles::Install(*manager);
    }

    bool highResolution = false;
    if (OC50::TDisplayModeList* modes = OC50::TDisplayModeList::Create()) {
        if (OC50::TDisplay* display = OC50::TDisplay::GetInstance())
            display->EnumerateDisplayModes(modes);
        highResolution = HasHighResolutionMode(*modes);
        modes->Destroy();
    }
    TPlayerSettings::GetInstance()->SetHighResolutionAvailable(highResolution);
    return true;
}

bool GameMessageHook(const OC50::TWindowEvent* event) {
    if (!event)
        return true;
    if (event->kind == OC50::TWindowEvent::Close)
        if (TPlatform* platform = TPlatform::GetInstance())
            platform->PostQuitMessage(0);
    if (event->kind == OC50::TWindowEvent::FullScreen)
        if (TPlayerSettings* settings = TPlayerSettings::GetInstance())
            settings->StoreFullScreenState();
    // Losing and regaining the focus alike: the sub-code is not looked at.
    if (event->kind == OC50::TWindowEvent::Activate && TGlobals::GetInstance()->GetCanShowPanelPause())
        if (OC50::TWindowManager* manager = WindowManager())
            if (OC50::TWindowScript* script = manager->GetScript())
                script->DoLuaString("DoModal( 'scripts/game/pause.lua' );", -1);
    // The open console takes the clicks: none reaches the game, its sparkles included.
    if (OC50::LuaConsole().HandleMessage(*event))
        return true;
    // A click is marked where it lands on a window of the top layer: outside a dialog's windows it
    // reaches nothing (the screen behind the dialog takes no click), so it shows nothing either.
    if (event->kind == OC50::TWindowEvent::LeftDown)
        if (TClickSparkles* sparkles = TClickSparkles::Get())
            if (OC50::TWindowManager* manager = WindowManager())
                if (OC50::TModalWindow* top = manager->GetTopModal()) {
                    OC50::TPoint inTop = event->point;
                    top->ScreenToClient(inTop);
                    if (top->FindWindowAt(inTop, -1) != top)
                        sparkles->Spawn(event->point);
                }
    if (OC50::TWindowManager* manager = WindowManager())
        manager->HandleEvent(*event);
    return true;
}

void GameDraw() {
    if (OC50::TWindowManager* manager = WindowManager())
        manager->Draw();
}

void GameUpdate(float seconds) {
    // What later screens need loads while the player reads this one.
    if (TResourceManager* resources = TResourceManager::GetInstance()) {
        resources->LoadBehindStep();
        // The sounds too, from the first frame after the first screen came up: the way to it
        // waits for nothing it does not show, and its first frame shares no core with them.
        if (resources->GetQueuedCount() > 0 && resources->GetProgress() == 1.0f) {
            TMusicPlayer::GetInstance()->QueueLoads();
            TSoundPlayer::GetInstance()->QueueLoads();
        }
    }
    if (OC50::TWindowManager* manager = WindowManager())
        manager->Update(seconds);
}

void GameShutdown() {
    TStateDump::ClearSections();
    OC50::LuaConsole().Shutdown();
    PopScreens();
    TPlayerSettings::Destroy();
    TGlobals::Destroy();
    TSpriteHolder::Destroy();
    TResourceManager::Destroy();
    TGameStrings::Destroy();
    TMusicPlayer::Destroy();
    TSoundPlayer::Destroy();
}

int GameMain(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    OC50::EnginePreInit();
    SetGameSettings();
    return OC50::EngineMain(commandLine.c_str(), &GameInit, &GameMessageHook, &GameDraw, &GameUpdate, &GameShutdown,
                            false);
}
