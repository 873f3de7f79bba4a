#include "core/engine/engine_main.h"

#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/TContainerFile.h"
#include "core/3d/scene/TInkingEffect.h"
#include "core/3d/scene/TSilhouette.h"
#include "core/3d/scene/TToonShadingEffect.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TThread.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureAtlas.h"
#include "core/shell/TDllCollateHandler.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/shell/TDllGameState.h"
#include "core/shell/TKestrelHandler.h"
#include "core/shell/TGameState.h"
#include "core/shell/TKivFerrowHandler.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TPlatformServices.h"
#include "core/shell/TSettings.h"
#include "core/engine/TDisplay.h"
#include "core/engine/TMainLoop.h"
#include "core/engine/TSpecsCollector.h"
#include "core/engine/display_check.h"
#include "core/engine/display_mode.h"
#include "core/shell/setup_directories.h"
#include "core/sound/TOggDataSourceBuilder.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "core/windows/TAssetLoader.h"
#include "core/windows/TButton.h"
#include "core/engine/TEventQueue.h"
#include "core/windows/TScriptCode.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "platform/os/os_folders.h"
#include "platform/window/window_display.h"
#include "platform/os/os_module.h"
#include "platform/os/os_quit_signal.h"
#include "platform/movie/movie_player.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace OC50 {

namespace {

bool Has(const TString& commandLine, const char* sw) { return commandLine.Find(TString(sw)) >= 0; }

// The display is the framework: it exists from the renderer's creation to its destruction.
std::unique_ptr<TDisplay>& Display() {
    static std::unique_ptr<TDisplay> display;
    return display;
}

std::string& DisplayBackend() {
    static std::string backend = "gl";
    return backend;
}

std::unique_ptr<TSoundManager>& SoundManager() {
    static std::unique_ptr<TSoundManager> manager;
    return manager;
}

// The sound manager's hooks in the shell, the frame loop, the event queue, buttons and assets.
void InstallSoundServices() {
    TPlatformServices& services = PlatformServices();
    services.initSound = [] { return SoundManager() && SoundManager()->Init(); };
    services.destroySoundManager = [] { SoundManager().reset(); };
    services.getMasterVolume = [] { return SoundManager() ? SoundManager()->GetVolume(-1) : 0.0f; };
    services.setMasterVolume = [](float volume) {
        if (SoundManager())
            SoundManager()->SetMasterVolume(volume);
    };
    TMainLoop::SetSoundFrameStep([] {
        if (TSoundManager* manager = TSoundManager::GetInstance())
            manager->OnFrame();
    });
    TEventQueue::SetSoundPauseHandler([](bool paused) {
        if (TSoundManager* manager = TSoundManager::GetInstance())
            manager->PauseAll(paused);
    });
    TButton::SetSoundPlayer([](const TString& name) {
        if (std::shared_ptr<TSound> sound = TSound::Get(name, false))
            sound->Play(false, 0.0f);
    });
}

void RemoveSoundServices() {
    TMainLoop::SetSoundFrameStep(nullptr);
    TEventQueue::SetSoundPauseHandler({});
    TButton::SetSoundPlayer({});
    SoundManager().reset();
}

// What the platform reaches in the libraries above it.
void InstallEngineServices() {
    TPlatformServices& services = PlatformServices();
    services.createWindowManager = [] { return std::make_shared<TWindowManager>(); };
    // The manager lists the script among the platform's tasks, whose teardown deletes it.
    services.createWindowScript = [](TWindowManager* manager) {
        if (manager)
            manager->SetScript(new TWindowScript);
    };
    services.enableScriptLabels = [](TWindowManager* manager) {
        if (manager) manager->SetScriptFlag(true);
    };
    services.isDeviceReady = [] {
        TDisplay* display = Display().get();
        TRendererImpl* impl = TRendererImpl::GetInstance();
        return display && display->GetDevice() && impl && impl->IsDeviceReady();
    };
    services.destroyVectorFontDrawer = [] { TQzMiniVecDraw::Destroy(); };
    services.redrawWindows = [] {
        TPlatform* platform = TPlatform::GetInstance();
        if (TWindowManager* manager = platform ? platform->GetWindowManager() : nullptr)
            manager->Invalidate();
    };
    services.destroyRenderer = [] {
        TMainLoop::Shutdown();
        // The device goes first: the renderer hears it lost and destroyed, assets let go of it.
        Display().reset();
        TRenderer::Destroy();
    };
    services.registerOggSource = [] { RegisterOggDataSourceBuilder(); };
    services.releaseSilhouetteScratch = [] { TSilhouette::ReleaseScratch(); };
    // The model files' 3D effects come from the 3D library, above the renderer's factory.
    TEffect::RegisterCreator(TEffect::TMessagePart::Effect3d, [] { return T3dEffect::Create(); });
    TEffect::RegisterCreator(TEffect::TMessagePart::ToonShading, [] { return TToonShadingEffect::Create(); });
    TEffect::RegisterCreator(TEffect::TMessagePart::Inking, [] { return TInkingEffect::Create(); });
    services.setNoFlipCenter = [] { TTexture::SetNoFlipCenter(); };
    TDisplay::InstallServices();
    services.createMetricsHandler = []() -> TGameStateHandler* { return new TKestrelHandler; };
    TSpecsCollector::InstallServices();
}

} // namespace

TString GetCheatCode(const TString& commandLine, bool* found) {
    const std::string_view line = commandLine.CStr();
    const std::size_t at = line.find("--cheat");
    if (found)
        *found = at != std::string_view::npos;
    if (at == std::string_view::npos)
        return TString();
    // One separator character (a blank, "=" or anything else) stands between switch and code.
    const std::size_t start = at + 7 + 1;
    if (start >= line.size())
        return TString();
    std::string_view code = line.substr(start);
    code = code.substr(0, code.find(' '));
    return TString(code.data(), static_cast<int>(code.size()));
}

void RecordStartPaths() {
    const std::string exe = qzos::ExecutablePath();
    TSettings::SetSetting("exepath", TString(exe.c_str()));
    const std::size_t slash = exe.rfind('/');
    const std::string folder = slash == std::string::npos ? exe : exe.substr(0, slash + 1);
    TSettings::SetSetting("programdir", TString(folder.c_str()));
    TSettings::SetSetting("startupdir", TString(qzos::CurrentFolder().c_str()));
}

void RunTestHook(const char** commandLine) {
    // Runs before "-wd=" is applied: the asset folder is the one that switch will make current.
    bool switchGiven = false;
    const TString wd = GetWorkingFolderSwitch(TString(commandLine && *commandLine ? *commandLine : ""), &switchGiven);
    std::string folder = switchGiven ? std::string(wd.CStr()) : qzos::CurrentFolder();
    if (folder.empty())
        return;
    if (folder.back() != '/')
        folder += '/';
    // Kept open for the whole run: the new command line may live in the module.
    static qzos::Module module;
    if (!module.IsOpen() && !module.Open(folder + "assets/qzharness.so"))
        return;
    using TestHookFunction = void (*)(const char** commandLine);
    if (auto hook = reinterpret_cast<TestHookFunction>(module.Symbol("TestHook")))
        hook(commandLine);
}

void EnginePreInit(const TString& settingsDocument) {
    // The log's folder comes from the settings and the game's name: what the settings file and
    // the game's own settings step say must wait for it.
    HoldEarlyLogLines();
    TDllCollateHandler::Install();
    GetThreadIndex();
    RecordStartPaths();
    LoadSettingsFile(settingsDocument);
}

void RegisterAssetFactories(TAssetManager& assets) {
    RegisterScriptCodeFactory(assets);
    assets.SetFactory(TAssetKind::Sound, [](const TString& name) -> std::shared_ptr<TAsset> {
        return TSound::Get(name, false);
    });
    RegisterTextureFactory(assets);
    // Also makes the atlas's ".xml" and ".anm" files animated textures.
    TAnimatedTexture::Install(assets);
    TContainerFile::Install(assets);
    TAssetLoader::SetAtlasMaker([](const TString& name, const std::vector<TString>& files) -> std::shared_ptr<TAsset> {
        return TTextureAtlas::Make(name, files);
    });
}

int EngineMain(const char* commandLine, GameInitCallback init, GameMessageCallback message, GameDrawCallback draw,
               GameUpdateCallback update, GameShutdownCallback shutdown, bool allowMultiple) {
    // Before the window system, which would otherwise take the signals for quit events of its
    // own that nothing reads while the loop is stuck.
    qzos::InstallQuitSignals(kQuitSignalGraceMs);
    struct SignalsRemoved {
        ~SignalsRemoved() { qzos::RemoveQuitSignals(); }
    } signalsRemoved;
    InstallEngineServices();

    RunTestHook(&commandLine);
    const TString cmd(commandLine ? commandLine : "");

    // A game without a display would run unseen for ever: it says so before any other work.
    qzwin::SetDisplayLostHandler([] {
        SayDisplayLine(TString("ERROR: The connection to the display was lost: the program ends."),
                       TSettings::GetSetting("gamename", "Orchard Application"));
    });
    if (!OpenGameDisplay(TSettings::GetSetting("gamename", "Orchard Application"))) {
        PlatformServices() = TPlatformServices();
        return qzwin::kNoDisplayExitCode;
    }

    const bool hostWindow = Has(cmd, "-wnd=");
    if (hostWindow || Has(cmd, "--multiple"))
        allowMultiple = true;

    TPlatformData* data = TPlatformData::Create(cmd.CStr(), allowMultiple);
    if (data->IsAnotherInstanceRunning()) {
        delete data;
        PlatformServices() = TPlatformServices();
        return 0;
    }
    if (TAssetManager* assets = data->GetAssetManager())
        RegisterAssetFactories(*assets);
    data->SetCallbacks(draw, update, message, shutdown);

    if (hostWindow) {
        // No host window can be named here: whatever follows "-wnd=" names no window.
        delete data;
        PlatformServices() = TPlatformServices();
        return -1;
    }

    if (Has(cmd, "-kiv"))
        InstallKivHandler();
    if (Has(cmd, "-ferrow"))
        InstallFerrowHandler();
    if (Has(cmd, "-brell"))
        InstallBrellHandler();

    const bool axTest = Has(cmd, "--axtest");
    if (axTest) {
        data->SetTestMode(true);
        data->SetEmbedded(true);
    }

    SetupDirectories(data, data->GetGameName());

    const bool portalHost = Has(cmd, "-pq=");
    if (!data->IsEmbedded() || portalHost) {
        const TString folder = data->GetUserDataFolder();
        SetLogDirectory(folder.CStr());
    } else {
        SetLogDirectory(nullptr);
    }

    new TPlatform(data);

    // Only now: the file system mounted by the platform scanned the data folders.
    if (axTest)
        TPlatform::SetSetting("activex", "1");

    TRenderer::GetInstance();
    Display() = std::make_unique<TDisplay>(data, DisplayBackend());
    Display()->SetModeChangeHandler(&SetDisplayMode);

    InstallSoundServices();
    SoundManager() = std::make_unique<TSoundManager>("sdl");
    TPlatform::GetInstance()->InitSound();
    // Movies play through the player this build has.
    qzmovie::SetBackend(qzmovie::MakePlatformBackend());

    TPlatform::SetSetting("installkey", GetShortPath(TPlatform::GetSetting("programdir")));
    TPlatform::SetSetting("startupdir", data->GetStartupFolder());

    bool cheat = false;
    const TString cheatCode = GetCheatCode(cmd, &cheat);
    if (cheat)
        TPlatform::SetSetting("cheatcode", cheatCode);

    StoreCommandLineOptions(cmd);
    // The platform read the setting before the command line's options were stored.
    if (GetSettingBool("noflipcenter"))
        TTexture::SetNoFlipCenter();

    if (portalHost)
        InstallKivHandler();

    LoadGameStateModules();

    if (TGameState* state = TGameState::GetInstance()) {
        state->SetState("cmdline", cmd);
        state->SetState("commondatadir", data->GetCommonDataFolder());
        state->SetState("userdatadir", data->GetUserDataFolder());
    }

    int exitCode = 0;
    if (init && init(cmd.CStr())) {
        // The viewport stack's bottom entry: the screen's viewport, never popped.
        TRenderer* renderer = TRenderer::GetInstance();
        renderer->PushViewport(renderer->GetViewport());
        exitCode = TMainLoop::Run(data);
    } else {
        WriteLog(TString("qzInit returned FALSE: going to immediate shutdown."));
        exitCode = data->GetExitCode();
    }

    if (shutdown)
        shutdown();
    if (TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager())
        manager->Shutdown();
    TGameState::DestroyInstance();
    TPlatform::Destroy();
    qzmovie::SetBackend(nullptr);
    RemoveSoundServices();
    TSpecsCollector::Shutdown();
    PlatformServices() = TPlatformServices();
    return exitCode;
}

void SetDisplayBackend(const char* backend) { DisplayBackend() = backend ? backend : "gl"; }

} // namespace OC50
