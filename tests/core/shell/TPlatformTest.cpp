// The platform singleton: start-up and teardown order, derived settings, the setting hook and
// the small services.
#include "PlatformFixture.h"

#include "core/foundation/TAnimTask.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TRandom.h"
#include "core/foundation/TTask.h"
#include "core/foundation/TTaskList.h"
#include "core/shell/TGameStateHandler.h"
#include "platform/os/os_clock.h"
#include "support/TestHttpServer.h"

#include <string>
#include <vector>

namespace {

using OC50::TPlatform;
using OC50::TPlatformServices;
using OC50::TSettings;

// Pushes a note from its destructor, so the moment the platform deletes a task it was given shows
// up among the other steps. The vector is borrowed and must outlive the task.
class RecordingTask : public OC50::TTask {
public:
    explicit RecordingTask(std::vector<std::string>* steps) : m_steps(steps) {}
    ~RecordingTask() override { m_steps->push_back("task deleted"); }
    bool Run() override { return true; }

private:
    std::vector<std::string>* m_steps;
};

// The smallest handler that can be created. The metrics test counts installed handlers and has no
// use for what one does with a state.
class NullHandler : public TGameStateHandler {
public:
    bool SetState(const char*, const char*) override { return false; }
};

class TPlatformTest : public qztest::PlatformFixture {
protected:
    // Every service a higher subsystem would register, each noting its call.
    void InstallRecordingServices() {
        // This is a reference to the platform's own table, so the assignments below must be made
        // before StartPlatform for the start-up calls to be noted.
        TPlatformServices& s = OC50::PlatformServices();
        // Builds one closure per service. It keeps the bare pointer, which is fine for string
        // literals as they live as long as the program.
        auto note = [this](const char* what) { return [this, what] { steps.push_back(what); }; };
        // The window manager lives in a library above this one; the platform only keeps and
        // frees the pointer, so a stand-in address does here.
        s.createWindowManager = [this] {
            // The pointer really addresses an int, so the deleter casts it back before deleting.
            // It runs when the last shared_ptr lets go, and that moment is what the note records.
            steps.push_back("make window manager");
            return std::shared_ptr<OC50::TWindowManager>(reinterpret_cast<OC50::TWindowManager*>(new int(0)),
                                                         [this](OC50::TWindowManager* p) {
                                                             steps.push_back("delete window manager");
                                                             delete reinterpret_cast<int*>(p);
                                                         });
        };
        // A script made before the manager exists gets a different note, so a wrong start-up order
        // fails the comparison instead of passing unseen.
        s.createWindowScript = [this](OC50::TWindowManager* manager) {
            steps.push_back(manager ? "make window script" : "make window script without manager");
        };
        s.registerOggSource = note("register ogg");
        s.setNoFlipCenter = note("no flip center");
        s.releaseSilhouetteScratch = note("free silhouettes");
        s.destroyVectorFontDrawer = note("destroy vector fonts");
        s.destroyRenderer = note("destroy renderer");
        s.destroySoundManager = note("destroy sound manager");
    }
};

// Service notes and the platform's own steps land in one vector, so a single comparison fixes
// their order relative to each other. For instance, "free silhouettes" has to come directly before
// "silhouettes", and the window script after the manager.
TEST_F(TPlatformTest, StartsAndStopsInOrder) {
    InstallRecordingServices();
    TSettings::SetSetting("noflipcenter", "1");
    StartPlatform("-url=http://x/a/b more --stringtest");
    // The test never deletes this task. The platform has to do so during teardown, giving "task
    // deleted" just before "tasks".
    TPlatform::GetInstance()->AddTask(new RecordingTask(&steps));
    StopPlatform();

    const std::vector<std::string> expected = {
        "make window manager",
        "cheatmode", "singleton", "derivedsettings", "platformdata", "random",
        "make window script", "windowscript", "computerid", "folders",
        "metrics", "filesystem", "strings", "version",
        "register ogg", "ogg", "loader", "no flip center", "noflipcenter",
        // teardown
        "free silhouettes", "silhouettes", "delete window manager", "windowmanager",
        "task deleted", "tasks", "destroy vector fonts", "vectorfonts", "loaderstopped",
        "destroy renderer", "renderer", "destroy sound manager", "soundmanager",
        "singletoncleared", "platformdatadeleted",
        "posts", "settingscleared", "filesystemshutdown",
    };
    // Comparing whole vectors also catches a step that is missing, repeated or new.
    EXPECT_EQ(expected, steps);
    EXPECT_EQ(nullptr, TPlatform::GetInstance());
    EXPECT_TRUE(TSettings::GetSetting("gamename").IsEmpty()) << "the settings store is emptied";
}

// With no service installed by the test, requests that need one must answer null, false or empty
// text and not crash. The cursor hot spot and the quit request still work, because they end up in
// the platform's data.
TEST_F(TPlatformTest, WorksWithoutAnyHigherSubsystem) {
    StartPlatform();
    TPlatform* platform = TPlatform::GetInstance();
    ASSERT_NE(nullptr, platform);
    EXPECT_EQ(nullptr, platform->GetWindowManager());
    EXPECT_FALSE(platform->SetClipboardText("text"));
    EXPECT_TRUE(platform->GetClipboardText().IsEmpty());
    EXPECT_TRUE(Logged("Clipboard not available"));
    EXPECT_FALSE(platform->IsDeviceAvailable());
    EXPECT_FALSE(platform->InitSound());
    // The hot spot is stored even though the cursor itself is null.
    platform->SetCursor(nullptr, 3, 4);
    EXPECT_EQ(3, data->GetCursorHotSpot().x);
    EXPECT_EQ(4, data->GetCursorHotSpot().y);
    platform->PostQuitMessage(7);
    EXPECT_TRUE(data->IsQuitRequested());
    EXPECT_EQ(7, data->GetExitCode());
    EXPECT_EQ(0, platform->GetMouseMode());
    // The built-in cursor is there for the cursor code to find.
    EXPECT_EQ(OC50::TFileMapValue::Kind::Memory,
              OC50::ResolveFilePath("__systemcursor__.png", true).kind);
}

// Each case runs a full start and stop. Stopping empties the settings store, so the inputs have to
// be set again inside the loop.
TEST_F(TPlatformTest, DerivesItsSettings) {
    struct Case {
        std::string commandLine;
        const char* downloadUrl;  // null: not set
        const char* stringTest;
    };
    // The address ends at the first space, so "-url=a/b more text" gives "a/b". A bare "-url="
    // still stores an empty address, which is not the same as storing none; hence the null
    // pointers for "not set".
    const Case cases[] = {
        {"-url=a/b more text", "a/b", nullptr},
        {"--stringtest -url=", "", "1"},
        {"-x", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        TSettings::SetSetting("gamename", "gstest");
        TSettings::SetSetting("publisher", "pub");
        TSettings::SetSetting("internalname", "TagName");
        TSettings::SetSetting("programdir", (std::filesystem::current_path().string() + "/").c_str());
        StartPlatform(c.commandLine);
        // 536870912 is 512 * 1024 * 1024, and 54525952 is 52 * 1024 * 1024.
        EXPECT_EQ(OC50::TString("536870912"), TSettings::GetSetting("memorymax"));
        EXPECT_EQ(OC50::TString("54525952"), TSettings::GetSetting("virtualvram"));
        EXPECT_EQ(OC50::TString(c.downloadUrl ? c.downloadUrl : "<none>"), TSettings::GetSetting("downloadurl", "<none>"));
        EXPECT_EQ(OC50::TString(c.stringTest ? c.stringTest : "<none>"), TSettings::GetSetting("stringtest", "<none>"));
        // Only the length is checked, not the characters.
        EXPECT_EQ(16, TSettings::GetSetting("computerid").Length());
        EXPECT_EQ(OC50::TString("TagName"), TSettings::GetSetting("buildtag"));
        EXPECT_EQ(OC50::TString("gstest"), TSettings::GetSetting("gamename"));
        EXPECT_EQ(OC50::TString(UserFolder().c_str()), TSettings::GetSetting("userdata"));
        EXPECT_EQ(OC50::TString(File("shared/pub/gstest").c_str()), TSettings::GetSetting("commondata"));
        EXPECT_EQ(OC50::TString((File("") + "assets/").c_str()), TSettings::GetSetting("workingdir"));
        EXPECT_EQ(OC50::TString(UserFolder().c_str()), OC50::GetUserDataFolder());
        EXPECT_TRUE(Logged("gstest, version ."));
        StopPlatform();
    }
}

// Either setting alone is enough to install the handler: the cases cover neither, posting alone
// and kestrel alone.
TEST_F(TPlatformTest, InstallsTheMetricsHandlerOnlyWhenAsked) {
    struct Case {
        const char* kestrel;
        bool posting;
        bool installed;
    };
    // Declared outside the loop, so the server outlives every platform started against it.
    qztest::TestHttpServer server;
    for (const Case c : {Case{"0", false, false}, Case{"0", true, true}, Case{"1", false, true}}) {
        SCOPED_TRACE(std::string("kestrel ") + c.kestrel + (c.posting ? ", posting" : ""));
        TSettings::SetSetting("gamename", "gstest");
        TSettings::SetSetting("kestrel", c.kestrel);
        TSettings::SetSetting("postmetrics", c.posting ? "1" : "0");
        TSettings::SetSetting("site", server.Site().c_str());
        OC50::PlatformServices().createMetricsHandler = [] { return new NullHandler; };
        StartPlatform();
        // Counted while the platform is still running, before StopPlatform can change the number.
        EXPECT_EQ(c.installed ? 1u : 0u, OC50::TGameState::HandlerCount());
        EXPECT_EQ(c.kestrel[0] == '1', OC50::IsKestrelMode());
        StopPlatform();
        // Stopping the platform is not relied on to clear this mode. Without the reset, the case
        // with "1" would leave it on for later tests.
        OC50::SetKestrelMode(false);
    }
}

TEST_F(TPlatformTest, SettingHookSeesOnlySettingsStoredOnceThePlatformExists) {
    OC50::PlatformServices().buildSpecs = [] { return OC50::TString("<specs/>"); };
    StartPlatform();
    // Stored before TPlatform existed would not reach the data; derived ones did not either.
    EXPECT_FLOAT_EQ(1.0f, data->GetViewportScale());
    // The hook runs within SetSetting itself, so the data has the new scale as soon as the call
    // returns.
    TSettings::SetSetting("viewportscale", "1.5");
    EXPECT_FLOAT_EQ(1.5f, data->GetViewportScale());
    // This name works as a command: the value given is ignored, and the text from buildSpecs is
    // stored under "specs".
    TSettings::SetSetting("getspecs", "anything");
    EXPECT_EQ(OC50::TString("<specs/>"), TSettings::GetSetting("specs"));
    StopPlatform();

    TSettings::SetSetting("gamename", "gstest");
    // Stored while no platform exists, so the hook misses it, and the next start leaves the scale
    // at 1 instead of 2.5.
    TSettings::SetSetting("viewportscale", "2.5");
    StartPlatform();
    EXPECT_FLOAT_EQ(1.0f, data->GetViewportScale());
}

// Both ends of RandRange belong to the range. With four equally likely values, 2000 draws missing
// one end is practically impossible, so the test does not fail by chance.
TEST_F(TPlatformTest, RandomNumbersStayInRange) {
    StartPlatform();
    TPlatform* platform = TPlatform::GetInstance();
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const int r = platform->RandRange(3, 6);
        ASSERT_GE(r, 3);
        ASSERT_LE(r, 6);
        sawLow |= r == 3;
        sawHigh |= r == 6;
        const float f = platform->RandFloat();
        ASSERT_GE(f, 0.0f);
        // Exactly 1 is allowed, since the largest words round up to it.
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);

    // RandFloat is the platform generator's next word mapped by UnitFloatFromWord.
    data->GetRandom().Seed(5489);
    // A second generator with the same seed serves as the reference. The two must advance in step,
    // so nothing else may draw from the platform's generator during the loop.
    OC50::TRandom same;
    same.Seed(5489);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(platform->RandFloat(), OC50::UnitFloatFromWord(same.NextUInt32()));
}

// Time a host holds the game paused passes for no clock and no task.
TEST_F(TPlatformTest, ClocksAndTasksRunOnThePlatformsTime) {
    std::uint32_t paused = 0;
    OC50::PlatformServices().pausedMs = [&paused] { return paused; };
    // The machine's time stands still, so that only the pause moves the readings.
    qzos::SetMonotonicSource([] { return std::uint64_t{500000}; });
    // Puts back an empty time source even when the test ends early. Being declared before the
    // clock and the task, it is destroyed after them, so neither outlives the fixed time.
    struct Restore {
        ~Restore() { qzos::SetMonotonicSource({}); }
    } restore;
    StartPlatform();
    auto clock = OC50::TClock::Create();
    clock->Resume();
    struct Idle : OC50::TAnimTask {
        bool Animate() override { return true; }
    } task;
    const std::uint32_t clockBefore = clock->GetTime(), taskBefore = task.GetTime();
    paused += 100000;
    // The readings are unsigned, so a drop of 100000 wraps to 4294867296, and the cast turns that
    // back into -100000. They drop here because the pause grows while the machine's time stands
    // still.
    EXPECT_EQ(static_cast<std::int32_t>(clock->GetTime() - clockBefore), -100000);
    EXPECT_EQ(static_cast<std::int32_t>(task.GetTime() - taskBefore), -100000);
    EXPECT_EQ(task.GetTime(), TPlatform::GetInstance()->GetTime());
}

// 0x00FFFFFF has 24 significant bits and fits a float exactly, so an inexact result there would
// betray an extra rounding step.
TEST(UnitFloatFromWordTest, TimesTwoToTheMinus32RoundedOnce) {
    EXPECT_EQ(OC50::UnitFloatFromWord(0), 0.0f);
    EXPECT_EQ(OC50::UnitFloatFromWord(1), 0x1p-32f);
    EXPECT_EQ(OC50::UnitFloatFromWord(0x80000000u), 0.5f);
    EXPECT_EQ(OC50::UnitFloatFromWord(0x00FFFFFFu), 0x00FFFFFFp-32f);
    // Exactly the 128 largest words round up to 1.
    int ones = 0;
    // Covers the top 256 words and stops when the counter wraps to 0. Floats just below 1 lie 256
    // words apart, so 0xFFFFFF80 is exactly halfway and ties to the even neighbour, 1. Everything
    // from there up gives 128 words.
    for (uint32_t w = 0xFFFFFF00u; w != 0; ++w) ones += OC50::UnitFloatFromWord(w) == 1.0f;
    EXPECT_EQ(ones, 128);
    EXPECT_EQ(OC50::UnitFloatFromWord(0xFFFFFF80u), 1.0f);
    EXPECT_LT(OC50::UnitFloatFromWord(0xFFFFFF7Fu), 1.0f);
}

// Negative codes stand for keys without a character. F1 to F12 run upward from -100, so F12 is
// -100 + 11 = -89. Other codes are characters, and 0xE9 comes back as two bytes of UTF-8.
TEST(GetKeyNameTest, NamesKeys) {
    const std::pair<int, const char*> cases[] = {
        {13, "Enter"}, {27, "Escape"}, {9, "Tab"}, {8, "Backspace"}, {-128, "Up"}, {-127, "Down"},
        {-126, "Left"}, {-125, "Right"}, {-124, "Paste"}, {-123, "PageUp"}, {-122, "PageDown"},
        {-121, "ShiftKey"}, {-120, "ControlKey"}, {-119, "AltKey"}, {-1, "Delete"}, {-100, "F1"},
        {-89, "F12"}, {65, "A"}, {0xE9, "\xC3\xA9"},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(OC50::TString(name), OC50::GetKeyName(key)) << key;
}

} // namespace
