// The game's entry through its own start-up: the settings the engine reads, the display step of
// a new and of a windowed installation, the full-screen switch stored at once, events flapping,
// quits, the game strings and the display-mode check.
#include "core/engine/TDisplay.h"
#include "core/engine/TDisplayModeList.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TSettings.h"
#include "core/shell/TStringTable.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/app/game_entry.h"
#include "game/core/TGameStrings.h"
#include "game/core/TPlayerSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;
using OC50::TDisplay;
using OC50::TPlatform;

// What the display stood at: "<w>x<h> full|window [letterbox]".
std::string DisplayState() {
    TDisplay* display = TDisplay::GetInstance();
    OC50::TPlatformData* data = TPlatform::GetInstance()->GetData();
    return std::to_string(data->m_gameWidth) + "x" + std::to_string(data->m_gameHeight) +
           (display->IsFullscreen() ? " full" : " window") + (display->GetLetterbox() ? " letterbox" : "");
}

class GameEntryTest : public GameRun {};

TEST_F(GameEntryTest, ANewInstallationStartsFullScreenWithLetterboxTitledFromTheStrings) {
    Probe probe;
    std::map<std::string, std::string> settings;
    std::string display, title, titleLabel;
    probe.afterInit = [&] {
        for (const char* key : {"gamename", "publisher", "softwaretextureculling", "encryptionkey", "qzgamehandle",
                                "qzgamemodename1", "qzgamemedalname1", "windowtitle"})
            settings[key] = Str(OC50::TSettings::GetSetting(key, "<unset>"));
        display = DisplayState();
        title = TDisplay::GetInstance()->GetWindow().Title();
        titleLabel = Str(TPlatform::GetInstance()->GetStringTable()->GetString("windowtitle", "", "", "", "", ""));
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::map<std::string, std::string>{{"gamename", "mn_lagoon_fever"},
                                                   {"publisher", "7tides"},
                                                   {"softwaretextureculling", "1"},
                                                   {"encryptionkey", "pnuvwyxsRTLK"},
                                                   {"qzgamehandle", "mn_lagoon_fever"},
                                                   {"qzgamemodename1", "mn_lagoon_fever_gamemode1"},
                                                   {"qzgamemedalname1", "mn_lagoon_fever_medal1"},
                                                   {"windowtitle", "Sea Bar"}}),
              settings);
    EXPECT_EQ("1024x768 full letterbox", display);
    EXPECT_EQ("Sea Bar", titleLabel);
    EXPECT_EQ(titleLabel, title);
    // The engine's start-up read the game's name: the log lies in the game's folder and names it.
    EXPECT_NE(std::string::npos, Log().find(": mn_lagoon_fever, version ."));
}

// SDL's offscreen driver has no desktop a window could fit: the display keeps full screen there.
TEST_F(GameEntryTest, AStoredWindowChoiceStartsInAWindowAndAltEnterStoresEachSwitchAtOnce) {
    if (!std::getenv("QZ_GAME_UNDER_XVFB"))
        GTEST_SKIP() << "needs a window system; runs under Xvfb";
    Probe first;
    first.afterInit = [] {
        TPlayerSettings::GetInstance()->GetPrefsDB()->SetInt("fullscreen", 0, -1, true);
    };
    EXPECT_EQ(0, Run(first));

    Probe second;
    std::vector<std::string> seen;
    second.afterInit = [&] { seen.push_back(DisplayState()); };
    // Each switch: Alt+Enter, then wait for the display; the file read while the game runs.
    for (int i = 0; i < 2; ++i) {
        second.steps.push_back([] {
            SendAltEnter();
            return true;
        });
        second.steps.push_back([this, &seen, i, frames = 0]() mutable {
            const bool full = TDisplay::GetInstance()->IsFullscreen();
            if (full != (i == 0) || ++frames < 3)
                return false;
            seen.push_back(DisplayState() + " | " + DumpPrefs());
            return true;
        });
    }
    EXPECT_EQ(0, Run(second));
    EXPECT_EQ((std::vector<std::string>{"1024x768 window letterbox",
                                        "1024x768 full letterbox | install curuser=-1\ninstall fullscreen=1\n",
                                        "1024x768 window letterbox | install curuser=-1\ninstall fullscreen=0\n"}),
              seen);
}

TEST_F(GameEntryTest, FlappingEventsAndThirtyQuitsEndCleanly) {
    Probe probe;
    probe.steps.push_back([] {
        for (int i = 0; i < 10; ++i) {
            SendActivate(false);
            SendActivate(true);
        }
        for (int i = 0; i < 5; ++i)
            SendAltEnter();
        return true;
    });
    probe.steps.push_back([frames = 0]() mutable { return ++frames > 20; });
    std::string stored, shown;
    probe.steps.push_back([&] {
        stored = std::to_string(TPlayerSettings::GetInstance()->GetPrefsDB()->GetInt("fullscreen", -9, -1));
        shown = TDisplay::GetInstance()->IsFullscreen() ? "1" : "0";
        return true;
    });
    probe.closes = 30;
    int closesSeen = 0;
    probe.afterClose = [&] { ++closesSeen; };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(shown, stored) << "the stored choice follows the display";
    EXPECT_EQ(30, closesSeen) << "every close reaches the game's message hook";
}

// A screen whose destructor asks the game's singletons, as the game's screens do.
class SingletonReader : public OC50::TModalWindow {
public:
    explicit SingletonReader(std::vector<std::string>* seen) : m_seen(seen) {}
    ~SingletonReader() override {
        m_seen->push_back(std::string(TPlayerSettings::GetInstance() ? "settings" : "no settings") + "," +
                          (TPlayerSettings::GetInstance() ? std::to_string(TPlayerSettings::GetInstance()->GetNumUsers())
                                                          : "-"));
    }

private:
    std::vector<std::string>* m_seen;
};

TEST_F(GameEntryTest, ScreensStillOpenAtShutdownGoBeforeTheGameSingletons) {
    Probe probe;
    std::vector<std::string> seen;
    probe.afterInit = [&] {
        OC50::TWindowManager* manager = TPlatform::GetInstance()->GetWindowManager();
        manager->PushModal(new SingletonReader(&seen));
        manager->PushModal(new SingletonReader(&seen));
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"settings,0", "settings,0"}), seen);
}

TEST_F(GameEntryTest, GetStringXMLWithALabelAloneEqualsTheCallWithFiveEmptyValues) {
    Probe probe;
    probe.afterInit = [] {
        TGameStrings* strings = TGameStrings::GetInstance();
        for (const char* label : {"windowtitle", "IDS_LOADING", "no_such_label"}) {
            SCOPED_TRACE(label);
            EXPECT_EQ(Str(strings->GetStringXML(label, "", "", "", "", "")),
                      LuaEval(std::string("GetStringXML('") + label + "')"));
        }
        EXPECT_EQ("Sea Bar", LuaEval("GetStringXML('windowtitle', nil, 5, {}, 'x', 'y')"));
        EXPECT_EQ("#####", LuaEval("GetStringXML()"));
    };
    EXPECT_EQ(0, Run(probe));
}

TEST(DisplayModeCheck, TheFirstModeOfAtLeast1024By768SetsTheHighResolutionFlag) {
    struct Case {
        const char* what;
        std::vector<OC50::TDisplayMode> modes;
        bool expected;
    };
    const Case cases[] = {
        {"no mode", {}, false},
        {"only smaller modes", {{640, 480, 32}, {800, 600, 32}, {1023, 768, 32}, {1024, 767, 32}}, false},
        {"exactly 1024x768", {{1024, 768, 16}}, true},
        {"wide but short, tall but narrow", {{2048, 600, 32}, {800, 1200, 32}}, false},
        {"a large mode after small ones", {{640, 480, 32}, {1920, 1080, 32}}, true},
        {"the largest 32-bit sizes", {{0xFFFFFFFFu, 0xFFFFFFFFu, 32}}, true},
    };
    for (const Case& c : cases) {
        OC50::TDisplayModeList* list = OC50::TDisplayModeList::Create();
        for (const OC50::TDisplayMode& mode : c.modes)
            list->Add(std::make_unique<OC50::TDisplayMode>(mode));
        EXPECT_EQ(c.expected, HasHighResolutionMode(*list)) << c.what;
        list->Destroy();
    }
}

// The game's start-up run again under a real X server (Xvfb), when one can be made.
TEST(GameUnderXvfb, TheStartUpTestsPassOnARealWindowSystem) {
    if (std::getenv("QZ_GAME_UNDER_XVFB"))
        GTEST_SKIP() << "already under Xvfb";
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    const std::string command = std::string("QZ_GAME_UNDER_XVFB=1 SDL_VIDEODRIVER=x11 LSAN_OPTIONS=suppressions='") +
                                QZ_X11_LSAN_SUPPRESSIONS + "' timeout 240 xvfb-run -a -s "
                                "'-screen 0 1280x1024x24' '" +
                                self + "' --gtest_filter='GameEntryTest.*' > /dev/null 2>&1";
    EXPECT_EQ(0, std::system(command.c_str()));
}

} // namespace
