// The engine main run in this process with recording callbacks: what the command line stores,
// the order of the game's callbacks, the paths that end early and the teardown.
#include "core/3d/effect.pb.h"
#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/TInkingEffect.h"
#include "core/3d/scene/TSilhouette.h"
#include "core/3d/scene/TToonShadingEffect.h"
#include "core/foundation/log.h"
#include "core/render/image_codecs.h"
#include "core/render/TVertexSet.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/shell/TGameState.h"
#include "core/shell/TKivFerrowHandler.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TSettings.h"
#include "core/shell/TWindowEvent.h"
#include "core/engine/TDisplay.h"
#include "core/engine/TFramePacer.h"
#include "core/engine/TMainLoop.h"
#include "platform/gpu/null/gpu_device_null.h"
#include "core/engine/display_mode.h"
#include "core/engine/engine_main.h"
#include "core/sound/TSoundDataSourceBuilder.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "platform/os/os_host_window.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include "support/EngineText.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace OC50;
using qztest::Str;


// What the callbacks saw; the callbacks are plain functions, so they reach it through this.
struct Recorder {
    std::vector<std::string> calls;
    std::map<std::string, std::string> settings;  // read during init
    std::map<std::string, std::string> states;    // game-state values read during init
    bool platformDuringInit = false;
    bool windowManagerDuringInit = false;
    bool rendererDuringInit = false;
    bool platformDuringShutdown = false;
    bool scriptFlagDuringInit = false;
    // What init does beyond recording; answers init's result.
    std::function<bool()> initBody = [] { return false; };
    std::function<void()> updateBody = [] {};
};

Recorder* gRec = nullptr;

const char* kSettingKeys[] = {"cheatcode", "a", "b", "", "-x", "downloadurl", "stringtest", "activex",
                              "installkey", "startupdir", "userdata", "exepath", "programdir", "gamename"};

bool MainInit(const char*) {
    gRec->calls.push_back("init");
    gRec->platformDuringInit = TPlatform::GetInstance() != nullptr;
    gRec->windowManagerDuringInit = gRec->platformDuringInit && TPlatform::GetInstance()->GetWindowManager();
    gRec->rendererDuringInit = TRenderer::PeekInstance() != nullptr;
    if (gRec->windowManagerDuringInit)
        if (TWindowScript* script = TPlatform::GetInstance()->GetWindowManager()->GetScript())
            gRec->scriptFlagDuringInit = script->GetScriptFlag();
    for (const char* key : kSettingKeys)
        gRec->settings[key] = Str(TSettings::GetSetting(key, "<unset>"));
    if (TGameState* state = TGameState::GetInstance())
        for (const char* name : {"cmdline", "userdatadir", "commondatadir"})
            gRec->states[name] = Str(state->GetState(name));
    return gRec->initBody();
}

bool MainMessage(const TWindowEvent* event) {
    gRec->calls.push_back("message " + std::to_string(event->kind));
    return true;
}

void MainDraw() {
    if (gRec->calls.empty() || gRec->calls.back() != "draw")
        gRec->calls.push_back("draw");
}

void MainUpdate(float) {
    gRec->calls.push_back("update");
    gRec->updateBody();
}

void MainShutdown() {
    gRec->calls.push_back("shutdown");
    gRec->platformDuringShutdown = TPlatform::GetInstance() != nullptr;
}

// The calls without the pointer moves a window system may send at any time (an X server moves
// the pointer into a new window): the tests compare the order of the game's callbacks.
std::vector<std::string> WithoutPointerMoves(std::vector<std::string> calls) {
    std::erase(calls, "message " + std::to_string(TWindowEvent::Move));
    return calls;
}

class EngineMainTest : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        m_oldCwd = fs::current_path();
        fs::create_directories(m_root.File("assets"));
        qztest::WriteFile(m_root.File("assets/settings.xml"),
                          "<settings><gamename>enginetest</gamename><publisher>qztest</publisher></settings>");
        fs::current_path(m_root.Path());
        // A log of an earlier test in this process would answer for this one.
        fs::remove_all(UserFolder());
        gRec = &rec;
    }

    void TearDown() override {
        gRec = nullptr;
        SetLogDirectory(nullptr);
        TSettings::Clear();
        std::filesystem::current_path(m_oldCwd);
    }

    int Run(const std::string& commandLine) {
        EnginePreInit();
        return EngineMain(commandLine.c_str(), &MainInit, &MainMessage, &MainDraw, &MainUpdate, &MainShutdown, false);
    }

    // The user data folder below the test process's private data home.
    std::string UserFolder() const { return std::string(std::getenv("XDG_DATA_HOME")) + "/qztest/enginetest"; }
    std::string Log() const { return qztest::ReadFile(UserFolder() + "/logfile.txt"); }

    Recorder rec;
    qztest::TempDir m_root{"qzengine"};

private:
    std::filesystem::path m_oldCwd;
};

TEST_F(EngineMainTest, StoresTheCommandLineBeforeInitAndTearsDownAfterAFalseInit) {
    struct Case {
        std::string commandLine;
        std::map<std::string, std::string> expected;  // "<unset>" for a key that must not be stored
    };
    const Case cases[] = {
        {"--cheat abc options=a=1&b=2 -x=3 -url=http://d/l --stringtest",
         {{"cheatcode", "abc"}, {"a", "1"}, {"b", "2"}, {"-x", "<unset>"}, {"downloadurl", "http://d/l"},
          {"stringtest", "1"}}},
        {"--cheat=abc --multiple", {{"cheatcode", "abc"}, {"a", "<unset>"}, {"stringtest", "<unset>"}}},
        {"-url= --cheat", {{"cheatcode", ""}, {"downloadurl", ""}}},
        {"options= a=1", {{"a", "<unset>"}, {"", "<unset>"}}},
        {"options=a", {{"a", "<unset>"}}},
        {"options=a=", {{"a", ""}}},
        {"options==5", {{"", "5"}}},
        {"", {{"cheatcode", "<unset>"}, {"activex", "<unset>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        rec = Recorder();
        EXPECT_EQ(0, Run(c.commandLine));
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(value, rec.settings[key]) << "setting \"" << key << "\"";

        // The engine stood complete when init ran; init's false skipped the loop only.
        EXPECT_TRUE(rec.platformDuringInit);
        EXPECT_TRUE(rec.windowManagerDuringInit);
        EXPECT_TRUE(rec.rendererDuringInit);
        EXPECT_EQ((std::vector<std::string>{"init", "shutdown"}), rec.calls);
        EXPECT_TRUE(rec.platformDuringShutdown) << "the game shuts down before the engine";
        EXPECT_EQ(nullptr, TPlatform::GetInstance());
        EXPECT_EQ(nullptr, TRenderer::PeekInstance());
        EXPECT_EQ(nullptr, TDisplay::GetInstance());

        EXPECT_EQ(c.commandLine, rec.states["cmdline"]);
        EXPECT_EQ(UserFolder(), rec.states["userdatadir"]);
        EXPECT_EQ(UserFolder(), rec.settings["userdata"]);
        EXPECT_FALSE(rec.settings["installkey"].empty());
        EXPECT_FALSE(rec.settings["exepath"].empty());
        EXPECT_EQ('/', rec.settings["programdir"].back());
        EXPECT_EQ(m_root.Path(), rec.settings["startupdir"]);
        EXPECT_EQ("enginetest", rec.settings["gamename"]) << "settings.xml is read before the engine starts";

        const std::string log = Log();
        EXPECT_NE(std::string::npos, log.find("enginetest, version ."));
        EXPECT_NE(std::string::npos, log.find("qzInit returned FALSE: going to immediate shutdown."));
    }
}

TEST_F(EngineMainTest, TheScriptTranslatesLabelsOnlyOnceTheStringTableLoaded) {
    rec = Recorder();
    EXPECT_EQ(0, Run(""));
    EXPECT_FALSE(rec.scriptFlagDuringInit) << "no strings.xml";

    qztest::WriteFile(m_root.File("assets/strings.xml"),
                      "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"Strings\">"
                      "<Table><Row><Cell><Data ss:Type=\"String\">HELLO</Data></Cell><Cell><Data "
                      "ss:Type=\"String\">Hello</Data></Cell></Row></Table></Worksheet></Workbook>\n");
    rec = Recorder();
    EXPECT_EQ(0, Run(""));
    EXPECT_TRUE(rec.scriptFlagDuringInit);
}

TEST_F(EngineMainTest, TheGameFindsItsSoundsThroughTheOggBuilderTheStartUpRegistered) {
    std::filesystem::create_directories(m_root.File("assets/audio/sfx"));
    std::filesystem::copy_file(std::string(QZ_STAGE_ASSETS) + "/audio/sfx/buttonclick.ogg",
                               m_root.File("assets/audio/sfx/buttonclick.ogg"));
    std::string found;
    std::uint64_t length = 0;
    rec.initBody = [&] {
        found = Str(FindSoundFile("audio/sfx/buttonclick"));
        if (auto source = CreateSoundDataSource("audio/sfx/buttonclick", false))
            length = source->GetLength();
        return false;
    };
    EXPECT_EQ(0, Run("--multiple"));
    EXPECT_EQ("audio/sfx/buttonclick.ogg", found);
    // The sample click: 0.08 s of mono 22,050 Hz.
    EXPECT_EQ(1764u * 2, length);
}

// The setting switches the flip mode for the rest of the run, so the start-up that sets it runs
// in a child process: this one keeps the ordinary mode for the tests after it.
TEST_F(EngineMainTest, TheSettingNoFlipCenterSwitchesTheTexturesFlipModeAtStartUp) {
    bool seen = true;
    rec.initBody = [&] {
        seen = TTexture::IsNoFlipCenter();
        return false;
    };
    EXPECT_EQ(0, Run("--multiple"));
    EXPECT_FALSE(seen) << "off unless asked for";

    // From the settings file, and from the command line's options, which are read later.
    const std::string plain = "<settings><gamename>enginetest</gamename><publisher>qztest</publisher>";
    const std::pair<std::string, const char*> ways[] = {{plain + "<noflipcenter>1</noflipcenter></settings>", "--multiple"},
                                                        {plain + "</settings>", "--multiple options=noflipcenter=1"}};
    for (const auto& [settings, commandLine] : ways) {
        SCOPED_TRACE(commandLine);
        qztest::WriteFile(m_root.File("assets/settings.xml"), settings);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rec.initBody = [] {
                std::_Exit(TTexture::IsNoFlipCenter() ? 0 : 3);
                return false;
            };
            Run(commandLine);
            std::_Exit(4);  // init never ran
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << "3: the mode was not switched; 4: the game was not started";
    }
    EXPECT_FALSE(TTexture::IsNoFlipCenter());
}

TEST_F(EngineMainTest, AHostWindowEndsBeforeTheGameStarts) {
    // No host window can be named on this system: every "-wnd=" value names none.
    for (const char* commandLine : {"-wnd=0", "-wnd=zz", "-wnd=1a2b --multiple", "x-wnd="}) {
        SCOPED_TRACE(commandLine);
        rec = Recorder();
        EXPECT_EQ(-1, Run(commandLine));
        EXPECT_TRUE(rec.calls.empty());
        EXPECT_EQ(nullptr, TPlatform::GetInstance());
        EXPECT_EQ(nullptr, TDisplay::GetInstance());
    }
}

TEST_F(EngineMainTest, EmbeddedTestModeWritesNoLogUnlessAPortalHostAsks) {
    rec.initBody = [] {
        gRec->calls.push_back(TPlatform::GetInstance()->GetData()->IsEmbedded() ? "embedded" : "not embedded");
        return false;
    };
    EXPECT_EQ(0, Run("--axtest"));
    EXPECT_EQ("1", rec.settings["activex"]);
    EXPECT_EQ((std::vector<std::string>{"init", "embedded", "shutdown"}), rec.calls);
    EXPECT_TRUE(Log().empty()) << "embedded without -pq= writes no log";
    EXPECT_TRUE(GetLogFilePath().IsEmpty());

    rec = Recorder();
    EXPECT_EQ(0, Run("--axtest -pq=1"));
    EXPECT_EQ("1", rec.settings["activex"]);
    EXPECT_NE(std::string::npos, Log().find("qzInit returned FALSE"));
}

// An edition switch installs one handler, and a second switch none; "-pq=" (after the
// platform exists) adds its own beside it, as nothing is posted to a host then.
TEST_F(EngineMainTest, PortalSwitchesInstallHandlersThatNameTheEdition) {
    struct Case {
        const char* commandLine;
        const char* mode;
        int handlers;
    } cases[] = {
        {"-kiv", "kiv", 1},        {"-pq=1", "kiv", 1},    {"-kiv -pq=1", "kiv", 2},
        {"-ferrow -com_interval", "ferrow", 1},            {"-brell", "brell", 1},
        {"-kiv -ferrow", "kiv", 1},                        {"-ferrow -pq=1", "kiv", 2},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        rec = Recorder();
        PortalState() = TPortalState();
        int handlers = -1;
        rec.initBody = [&handlers] {
            gRec->states["systemmode"] = Str(TGameState::GetInstance()->GetState("systemmode"));
            handlers = TKivFerrowHandler::LiveCount();
            return false;
        };
        EXPECT_EQ(0, Run(c.commandLine));
        EXPECT_EQ(c.mode, rec.states["systemmode"]);
        EXPECT_EQ(c.handlers, handlers);
        EXPECT_EQ(0, TKivFerrowHandler::LiveCount()) << "deleted with the game state";
    }

    // What the game posts reaches the host once, and with "-pq=" not at all.
    const std::string ready = "GameReady(\"<data><mode>2</mode></data>\")";
    for (const auto& [commandLine, messages] :
         {std::pair<const char*, size_t>{"-kiv", (ready.size() + 1 + 7) / 8}, {"-kiv -pq=1", 0}}) {
        SCOPED_TRACE(commandLine);
        rec = Recorder();
        PortalState() = TPortalState();
        size_t posted = 0;
        qzos::SetHostMessageSink([&posted](uint32_t, uint32_t, uint32_t) { ++posted; });
        rec.initBody = [] {
            TGameState::GetInstance()->SetState("gamemode", "2");
            return false;
        };
        EXPECT_EQ(0, Run(commandLine));
        qzos::SetHostMessageSink(nullptr);
        EXPECT_EQ(messages, posted);
    }
    PortalState() = TPortalState();
}

TEST_F(EngineMainTest, TheMainLoopUpdatesThenDrawsUntilTheGameQuits) {
    rec.initBody = [] { return SetDisplayMode(320, 240, false, false, 0); };
    int frames = 0;
    rec.updateBody = [&frames] {
        if (++frames == 3)
            TPlatform::GetInstance()->PostQuitMessage(7);
    };
    EXPECT_EQ(7, Run("--multiple"));
    // Two whole frames; the update that asked to quit is not drawn.
    EXPECT_EQ((std::vector<std::string>{"init", "update", "draw", "update", "draw", "update", "shutdown"}),
              WithoutPointerMoves(rec.calls));
    EXPECT_EQ(nullptr, TPlatform::GetInstance());
}

// Frames on the null device's back end with a clock and a sleep of the test's: each frame's work
// takes 2 ms of that clock. With the sync wanted and refused, each frame from the second sleeps out
// the rest of the refresh period, and the reason is logged once. Presents the driver lets through
// faster are paced only where the display tells its refresh (the offscreen driver does not).
TEST_F(EngineMainTest, FramesArePacedToTheRefreshWherePresentsDoNotWait) {
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* what;
        bool vsync;  // "vsyncwinmode"
        bool refused;
    };
    const Case cases[] = {
        {"refused interval", true, true},
        {"interval taken", true, false},
        {"no vertical sync wanted", false, true},
    };
    constexpr int kFrames = TFramePacer::kMeasuredPresents + 10;
    constexpr double kFrameMs = 2.0;
    SetDisplayBackend("null");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec = Recorder();
        std::filesystem::remove_all(UserFolder());
        Clock::time_point now{};
        std::vector<double> sleeps(kFrames + 2, 0.0);  // ms slept after each frame, by frame number
        int frame = 0, refresh = 0;
        TMainLoop::SetPacingHooks([&now] { return now; },
                                  [&](Clock::duration d) {
                                      sleeps[static_cast<size_t>(frame)] += std::chrono::duration<double, std::milli>(d).count();
                                      now += d;
                                  });
        rec.initBody = [&] {
            TSettings::SetSetting("vsyncwinmode", c.vsync ? "1" : "0");
            if (!SetDisplayMode(320, 240, false, false, 0))
                return false;
            TDisplay* display = TDisplay::GetInstance();
            static_cast<qzgpu::NullDevice*>(display->GetDevice())->RefuseSync(c.refused);
            refresh = static_cast<int>(display->GetWindow().RefreshRate());
            return true;
        };
        rec.updateBody = [&] {
            now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(kFrameMs));
            if (++frame == kFrames)
                TPlatform::GetInstance()->PostQuitMessage(0);
        };
        EXPECT_EQ(0, Run("--multiple"));
        ASSERT_EQ(frame, kFrames);
        int pacedFrom = 0;
        const char* logged = nullptr;
        if (c.vsync && c.refused) {
            pacedFrom = 2;
            logged = "the driver refused to wait for the vertical sync";
        } else if (c.vsync && refresh > 0) {
            // The tests' offscreen display was asked for: a headless run, not paced otherwise.
            pacedFrom = TFramePacer::kMeasuredPresents + 2;
            logged = "presents come faster than the display refreshes";
        }
        const double period = 1000.0 / (refresh > 0 ? refresh : TFramePacer::kDefaultRefreshRate);
        for (int f = 1; f < kFrames; ++f) {
            const double expected = pacedFrom > 0 && f >= pacedFrom ? period - kFrameMs : 0.0;
            EXPECT_NEAR(sleeps[static_cast<size_t>(f)], expected, 0.01) << "frame " << f;
        }
        const std::string log = Log();
        const std::string line = "Frames are paced to ";
        const size_t at = log.find(line);
        if (logged) {
            EXPECT_NE(log.find(logged), std::string::npos) << log;
            EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged once";
        } else {
            EXPECT_EQ(at, std::string::npos) << log;
        }
    }
    TMainLoop::SetPacingHooks(nullptr, nullptr);
    SetDisplayBackend("gl");
}

TEST_F(EngineMainTest, AQueuedCloseReachesTheGameAtTheNextFrame) {
    rec.initBody = [] {
        if (!SetDisplayMode(320, 240, false, false, 0))
            return false;
        TDisplay* display = TDisplay::GetInstance();
        // The display that the window manager, the input and the device depend on is there.
        return display && display->GetDevice() && TPlatform::GetInstance()->GetWindowManager()->GetRootWindow();
    };
    int frames = 0;
    rec.updateBody = [&frames] {
        TPlatformData* data = TPlatform::GetInstance()->GetData();
        if (++frames == 1) {
            TWindowEvent close;
            close.kind = TWindowEvent::Close;
            data->GetEventQueue().push_back(close);
        } else {
            TPlatform::GetInstance()->PostQuitMessage(0);
        }
    };
    EXPECT_EQ(0, Run(""));
    EXPECT_EQ((std::vector<std::string>{"init", "update", "draw", "message 0", "update", "shutdown"}),
              WithoutPointerMoves(rec.calls));
}

} // namespace

namespace {

TEST_F(EngineMainTest, ASecondStartEndsAtOnceUnlessMultipleAreAllowed) {
    // A running copy of the program holds the single-instance guard.
    TPlatformData* first = TPlatformData::Create("", false);
    ASSERT_FALSE(first->IsAnotherInstanceRunning());
    rec.initBody = [] { return false; };
    EXPECT_EQ(0, Run(""));
    EXPECT_TRUE(rec.calls.empty()) << "the game did not start";
    // The running copy hears of it on its guard's own thread, however late that thread runs.
    qztest::WaitFor([first] { return first->TakeRaiseRequest(); });

    rec = Recorder();
    EXPECT_EQ(0, Run("--multiple"));
    EXPECT_EQ((std::vector<std::string>{"init", "shutdown"}), rec.calls);
    delete first;
}

} // namespace

// The model files' effects come through the factory once the engine has started: each of the
// three 3D effects reads back what it wrote, in one chain, without a log line; toon textures are
// found by their names alone. The platform's teardown frees the silhouettes' buffers.
TEST_F(EngineMainTest, TheStartUpMakesThe3dEffectsAndTheTeardownFreesTheSilhouettes) {
    std::string written, reread, logDuring, logAfterCombos;
    std::string toonTexture, toonRamp, inkingKind;
    int shadeModeThree = 0;
    size_t linesDuringInit = 0;
    std::vector<std::string> made;
    rec.initBody = [&] {
        const TColor32 warm[4] = {0xFFFFA060u, 0xFFFFA060u, 0xFFFFA060u, 0xFFFFA060u};
        EXPECT_TRUE(SavePng("user:toonpic.png", 1, 2, 2, 8, warm));
        EXPECT_TRUE(SavePng("user:toonramp.png", 1, 2, 2, 8, warm));
        const size_t logBefore = Log().size();
        // No device exists during the game's start-up: a texture made now waits for the first
        // reset without a device error, whichever thread makes it.
        TTexturePtr early = TTexture::Create(4, 4, true, 0);
        EXPECT_TRUE(early);

        auto lit = T3dEffect::Create();
        TMaterial material;
        material.diffuse = TColor(TColor32(0xFF336699u));
        material.specular = TColor(TColor32(0x80FFFFFFu));
        material.power = 12;
        lit->SetMaterial(material);
        lit->SetShadeMode(1);
        lit->SetOwnAmbient(true);
        lit->SetAmbientColor(TColor(TColor32(0xFF202020u)));
        lit->SetBlendMode(2);
        auto toon = TToonShadingEffect::Create();
        toon->SetTexture(TTexture::Get(TString("user:toonpic.png")));
        toon->SetToonTexture(TTexture::Get(TString("user:toonramp.png")));
        toon->SetOwnAmbient(true);
        toon->SetAmbientColor(TColor(TColor32(0xFF102030u)));
        auto ink = TInkingEffect::Create();
        ink->SetInkColor(TColor(TColor32(0xFF0000FFu)));
        ink->SetLineWidth(2.5f);
        toon->SetNext(ink);
        lit->SetNext(toon);

        OcProtoBuf::Effect message;
        lit->WriteMessage(message);
        written = message.SerializeAsString();
        // A folder before the model's name: the toon textures are still found by name alone.
        std::shared_ptr<TEffect> read = TEffect::CreateFromMessage(TString("models/ball.o3d"), message);
        if (read) {
            OcProtoBuf::Effect again;
            read->WriteMessage(again);
            reread = again.SerializeAsString();
            for (TEffect* e = read.get(); e != nullptr; e = e->GetNext().get()) made.push_back(e->GetClassName());
            if (auto t = std::dynamic_pointer_cast<TToonShadingEffect>(read->GetNext())) {
                if (t->GetTexture()) toonTexture = Str(t->GetTexture()->GetName());
                if (t->GetToonTexture()) toonRamp = Str(t->GetToonTexture()->GetName());
            }
        }
        // The toon path is no shade mode of the file: it reads back as none.
        auto three = T3dEffect::Create();
        three->SetShadeMode(3);
        OcProtoBuf::Effect threeMessage;
        three->WriteMessage(threeMessage);
        if (auto back = std::dynamic_pointer_cast<T3dEffect>(TEffect::CreateFromMessage(TString("a.o3d"), threeMessage)))
            shadeModeThree = back->GetShadeMode();
        logDuring = Log().substr(logBefore);

        // Every combination of parts, each part empty: the first of inking, toon shading, 3D
        // and 2D decides; the basic part alone makes nothing.
        for (int parts = 0; parts < 64; ++parts) {
            OcProtoBuf::Effect m;
            if (parts & 1) m.mutable_abstract_effect();
            if (parts & 2) m.mutable_basic_effect();
            if (parts & 4) m.mutable_effect2d();
            if (parts & 8) m.mutable_effect3d();
            if (parts & 16) m.mutable_toon_shading();
            if (parts & 32) m.mutable_inking();
            std::shared_ptr<TEffect> e = TEffect::CreateFromMessage(TString("a.o3d"), m);
            const char* expected = (parts & 32)   ? "TInkingEffect"
                                   : (parts & 16) ? "TToonShadingEffect"
                                   : (parts & 8)  ? "T3dEffect"
                                   : (parts & 4)  ? "T2dEffect"
                                   : (parts & 2)  ? ""
                                   : (parts & 1)  ? "TEffect"
                                                  : "";
            EXPECT_EQ(std::string(e ? e->GetClassName() : ""), expected) << parts;
        }

        // The log is read as it is written: the basic part alone leaves its line at once.
        logAfterCombos = Log().substr(logBefore);

        // A silhouette grows the shared buffers.
        TLitVertex triangle[3] = {{0, 0, 5, 0, 0, -1, 0, 0}, {0.4f, 0, 5, 0, 0, 1, 0, 0}, {0, 0.4f, 5, 0, 0, 1, 0, 0}};
        TSilhouette silhouette(3, TColor(0, 0, 0, 1));
        uint32_t count = 0;
        silhouette.Build(triangle, 3, nullptr, 0, count);
        EXPECT_EQ(count, 6u);
        EXPECT_GT(TSilhouette::GetLineCapacity(), 0u);
        EXPECT_GT(TSilhouette::GetFacingCapacity(), 0u);
        linesDuringInit = TSilhouette::GetLineCapacity();
        return false;
    };
    EXPECT_EQ(0, Run("--multiple"));
    EXPECT_EQ(made, (std::vector<std::string>{"T3dEffect", "TToonShadingEffect", "TInkingEffect"}));
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(reread, written);
    EXPECT_EQ(toonTexture, "user:toonpic.png");
    EXPECT_EQ(toonRamp, "user:toonramp.png");
    EXPECT_EQ(shadeModeThree, -1);
    EXPECT_EQ(logDuring, "");
    EXPECT_NE(logAfterCombos.find("An un-subclassed TBasicEffect was found in the o3d file."), std::string::npos)
        << logAfterCombos;
    EXPECT_GT(linesDuringInit, 0u);
    EXPECT_EQ(TSilhouette::GetLineCapacity(), 0u);
    EXPECT_EQ(TSilhouette::GetFacingCapacity(), 0u);
}
