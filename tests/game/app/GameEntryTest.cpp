// The game's entry through its own start-up: the settings the engine reads, and what the log says
// of a missing or damaged settings or strings file, the display step of a new and of a windowed
// installation, the full-screen and letterbox switches, events flapping, quits, the game strings
// and the display-mode check.
#include "core/engine/TDisplay.h"
#include "core/engine/TDisplayModeList.h"
#include "core/render/TMiniVecFont.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTextGraphic.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TSettings.h"
#include "core/shell/TStringTable.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/ScreenGrab.h"
#include "game/app/LevelEndTable.h"
#include "game/app/game_entry.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/player/TPlayerSettings.h"
#include "platform/gpu/golden_image.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <unistd.h>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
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
    probe.realDisplay = true;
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
    EXPECT_NE(std::string::npos, Log().find(": mn_lagoon_fever, version " QZ_GAME_VERSION "."));
}

// A game started by a test keeps every folder in the test's home: run as root, it would
// otherwise make the machine's shared /var/games folder.
TEST_F(GameEntryTest, AGameStartedByATestKeepsItsFoldersInTheTestsHome) {
    Probe probe;
    std::string user, common;
    probe.afterInit = [&] {
        user = Str(OC50::TSettings::GetSetting("userdata"));
        common = Str(OC50::TSettings::GetSetting("commondata"));
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(std::string(std::getenv("XDG_DATA_HOME")) + "/7tides/mn_lagoon_fever", user);
    EXPECT_EQ(std::string(std::getenv("QZ_TEST_SHARED_DATA_ROOT")) + "/7tides/mn_lagoon_fever", common);
}

size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The settings file is read and the game's settings stored before the engine knows the log's
// folder: what they say of a file that fails them must still reach the log, ahead of the rest.
TEST_F(GameEntryTest, AMissingOrDamagedSettingsFileIsNamedInTheLogWithTheKeyThatSavingLacks) {
    struct Case {
        const char* what;
        std::optional<std::string> settings;
        bool fileLine;  // the file's own line: what is wrong with it
    };
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"damaged", "<settings><encryptionkey>pnuvwyxsRTLK</encryptionkey>", true},
        {"without the key", "<settings><gamename>seabar</gamename></settings>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OC50::TSettings::Clear();
        UseOwnAssets({{"settings.xml", c.settings}});
        Probe probe;
        EXPECT_EQ(0, Run(probe));
        const std::string log = Log();
        const size_t lacking =
            log.find("ERROR: settings.xml gives no \"encryptionkey\": the player's data cannot be saved");
        EXPECT_NE(std::string::npos, lacking) << log;
        EXPECT_LT(lacking, log.find(": mn_lagoon_fever, version " QZ_GAME_VERSION ".")) << "written before the log opened";
        // The consequence follows once: the saved data's stores only refuse to save.
        EXPECT_EQ(1u, CountOf(log, "encryptionkey")) << log;
        EXPECT_EQ(0u, CountOf(log, "encryption key")) << log;
        EXPECT_EQ(c.fileLine, log.find("settings.xml: ") != std::string::npos) << log;
        EXPECT_EQ(c.fileLine, log.find("settings keep their defaults") != std::string::npos) << log;
    }
}

// The lines of the log that hold the text, each from where the text starts (after the log's
// time and thread).
std::vector<std::string> LinesWith(const std::string& log, const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find(text); at != std::string::npos)
            lines.push_back(line.substr(at));
    return lines;
}

using endtable::Replaced;

// A damaged copy of the shipped settings file: a misspelt name, and flags of no number. Each row
// has one line naming the file, the element and the text, the only warning of the run and not
// written twice; the setting reads as the line says, and the game goes on to its menu.
TEST_F(GameEntryTest, ASettingNothingReadsAndAFlagOfNoNumberAreNamedOnceAndTheGameGoesOn) {
    const std::string shipped = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/settings.xml");
    struct Row {
        const char* what;
        std::string text;
        std::string line;
        const char* key;
        bool on;
    };
    const std::string file = "Warning: ::assets/settings.xml: settings/";
    const Row rows[] = {
        {"a misspelt flag", Replaced(shipped, "vsyncwinmode>1</vsyncwinmode>", "vsyncwinmod>1</vsyncwinmod>"),
         file + "vsyncwinmod: no setting <vsyncwinmod> is read by the game or the engine; its text \"1\" changes nothing",
         "vsyncwinmode", false},
        {"a flag of a word", Replaced(shipped, "<postmetrics>0<", "<postmetrics>no<"),
         file + "postmetrics is \"no\", which is no flag (a whole number, 0 for off); it reads as off", "postmetrics",
         false},
        {"a flag of a word that means on", Replaced(shipped, "<vsyncwinmode>1<", "<vsyncwinmode>true<"),
         file + "vsyncwinmode is \"true\", which is no flag (a whole number, 0 for off); it reads as off",
         "vsyncwinmode", false},
        {"a flag of a number and more", Replaced(shipped, "<vsyncwinmode>1<", "<vsyncwinmode>1 (on)<"),
         file + "vsyncwinmode is \"1 (on)\", which is no flag (a whole number, 0 for off); it reads as on",
         "vsyncwinmode", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OC50::TSettings::Clear();
        UseOwnAssets({{"settings.xml", row.text}});
        Probe probe;
        bool read = !row.on;
        int frames = 0;
        probe.afterInit = [&] { read = OC50::GetSettingBool(row.key); };
        probe.steps = {[&] { return ++frames >= 10; }};
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(10, frames) << "the menu goes on";
        EXPECT_EQ(row.on, read);
        const std::string log = Log();
        EXPECT_EQ(std::vector<std::string>{row.line}, LinesWith(log, "Warning: ")) << log;
        EXPECT_TRUE(LinesWith(log, "ERROR").empty()) << log;
    }
}

// A commented copy of the shipped settings file, as an author annotates a value: a comment before
// it, or inside it, and a CDATA piece. The game reads each setting whole, says nothing, and goes on
// to its menu; with the key read whole the player's data is saved.
TEST_F(GameEntryTest, ACommentedSettingReadsWholeAndSilently) {
    const std::string shipped = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/settings.xml");
    struct Row {
        const char* what;
        std::string text;
        const char* key;
        const char* value;
    };
    const Row rows[] = {
        {"a comment before a flag",
         Replaced(shipped, "<vsyncwinmode>1</vsyncwinmode>", "<vsyncwinmode><!-- on -->1</vsyncwinmode>"),
         "vsyncwinmode", "1"},
        {"a comment before the key",
         Replaced(shipped, "<encryptionkey>pnuv", "<encryptionkey><!-- the saved data's -->pnuv"), "encryptionkey",
         "pnuvwyxsRTLK"},
        {"a comment inside the key and a CDATA piece",
         Replaced(shipped, "<encryptionkey>pnuvwyxsRTLK<", "<encryptionkey>pnuv<!-- - --><![CDATA[wyxs]]>RTLK<"),
         "encryptionkey", "pnuvwyxsRTLK"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OC50::TSettings::Clear();
        UseOwnAssets({{"settings.xml", row.text}});
        std::filesystem::remove(PrefsPath());
        Probe probe;
        std::string read;
        int frames = 0;
        probe.afterInit = [&] {
            read = Str(OC50::TSettings::GetSetting(row.key));
            TPlayerSettings::GetInstance()->CreateNewUser("Ann");
        };
        probe.steps = {[&] { return ++frames >= 10; }};
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(10, frames) << "the menu goes on";
        EXPECT_EQ(row.value, read);
        const std::string log = Log();
        EXPECT_TRUE(LinesWith(log, "Warning: ").empty()) << log;
        EXPECT_TRUE(LinesWith(log, "ERROR").empty()) << log;
        EXPECT_NE(std::string::npos, DumpPrefs().find("user 0 name=Ann")) << "saved with the shipped key";
    }
}

// The names every setting is asked by, in the engine's and the game's sources, are known, and a
// name read as a flag is known as one: a setting read anywhere is never called unknown, and its
// flag's word is named.
TEST(SettingNames, EveryNameTheSourcesAskIsKnownAndEachFlagAsAFlag) {
    // A reader asks by name, through a text made in place or not; the platform's change hook
    // compares the key it is given.
    const std::regex asked(
        R"re(\b(GetSetting|GetSettingBool|GetFileSetting|key\s*==)\s*\(?\s*((OC50::)?TString\s*\(\s*)?"([A-Za-z0-9_]+)")re");
    std::vector<std::string> unknown;
    size_t names = 0;
    for (const char* tree : {"qzlib/src", "game"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(qztest::TreePath("../..")) + "/" + tree)) {
            if (!entry.is_regular_file())
                continue;
            const std::string text = qztest::ReadFile(entry.path().string());
            for (std::sregex_iterator it(text.begin(), text.end(), asked), end; it != end; ++it) {
                // The hook's keys are the platform data's; a key compared elsewhere is no setting.
                if ((*it)[1].str().rfind("key", 0) == 0 && entry.path().filename() != "TPlatformData.cpp")
                    continue;
                const std::string key = (*it)[4].str();
                const OC50::ESettingKind kind = OC50::KnownSetting(key.c_str());
                ++names;
                if (kind == OC50::ESettingKind::kUnknown ||
                    ((*it)[1].str() == "GetSettingBool" && kind != OC50::ESettingKind::kFlag))
                    unknown.push_back(entry.path().filename().string() + ": " + (*it)[0].str());
            }
        }
    EXPECT_GT(names, 40u);
    EXPECT_TRUE(unknown.empty()) << ::testing::PrintToString(unknown);
    EXPECT_EQ(OC50::ESettingKind::kUnknown, OC50::KnownSetting("vsyncwinmod"));
    EXPECT_EQ(OC50::ESettingKind::kText, OC50::KnownSetting("voiceoveractive")) << "declared by the game";
}

// A damaged copy of the shipped bold font: cut to 8 bytes, of another kind, its glyph table past
// its end. One line names the file; its text is laid out in the default font, and the menu goes on.
TEST_F(GameEntryTest, ADamagedFontFileIsNamedOnceAndItsTextDrawsInTheDefaultFont) {
    const std::string shipped = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/fonts/bold.mvec");
    ASSERT_GT(shipped.size(), 100u);
    ASSERT_EQ("MVC4", shipped.substr(0, 4));
    struct Row {
        const char* what;
        std::string bytes;
        std::string line;
    };
    const Row rows[] = {
        {"cut to 8 bytes", shipped.substr(0, 8),
         "ERROR: Font file \"fonts/bold.mvec\" is no font (8 bytes, of a font's 12-byte header beginning \"MVC4\"); "
         "the default font draws its text."},
        {"of another kind", "\x89PNG" + shipped.substr(4),
         "ERROR: Font file \"fonts/bold.mvec\" is no font (" + std::to_string(shipped.size()) +
             " bytes, of a font's 12-byte header beginning \"MVC4\"); the default font draws its text."},
        {"its glyph table past its end", shipped.substr(0, 12 + 18),
         "ERROR: Font file \"fonts/bold.mvec\" damaged: its glyph table runs past the end."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OC50::TSettings::Clear();
        const std::string assets = UseOwnAssets({});
        WriteOwnAsset(assets, "fonts/bold.mvec", row.bytes);
        Probe probe;
        std::string drawn;
        bool inDefault = false;
        int frames = 0;
        probe.afterInit = [&] {
            const OC50::TColor white(1.0f, 1.0f, 1.0f, 1.0f);
            std::unique_ptr<OC50::TTextGraphic> text(
                OC50::TTextGraphic::Create("Sea Bar", 300, 40, 0, "fonts/bold.mvec", 18, &white));
            // What the runs in the default font hold: the whole text, the damaged face having no
            // glyph to draw.
            const OC50::TMiniVecFont* fallback = OC50::TTextGraphic::GetFont("fonts/default.mvec");
            const std::string all = Str(text->GetText());
            inDefault = fallback->GetGlyphCount() > 0 &&
                        OC50::TTextGraphic::GetFont("fonts/bold.mvec")->GetGlyphCount() == 0;
            for (const auto& line : text->GetLines())
                for (const OC50::TTextRun& run : line->runs) {
                    if (run.font != fallback)
                        continue;
                    for (int i = std::max(run.first, 0); i <= run.last && i < int(all.size()); ++i)
                        drawn += all[size_t(i)];
                }
        };
        probe.steps = {[&] { return ++frames >= 10; }};
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(10, frames) << "the menu goes on";
        EXPECT_EQ("Sea Bar", drawn);
        EXPECT_TRUE(inDefault);
        const std::string log = Log();
        EXPECT_EQ(std::vector<std::string>{row.line}, LinesWith(log, "ERROR: Font file")) << log;
        EXPECT_EQ(1u, LinesWith(log, "fonts/bold.mvec").size()) << log;
        EXPECT_EQ(1u, LinesWith(log, "ERROR").size()) << log;
        EXPECT_TRUE(LinesWith(log, "Warning: ").empty()) << log;
    }
}

// Without its asset tree the game says so in one line and ends with an error code at once,
// rather than running an empty window that fills the log.
TEST_F(GameEntryTest, WithoutAnAssetTreeTheGameSaysSoOnceAndExitsWithAnErrorCode) {
    OC50::TSettings::Clear();
    UseOwnAssets({{"settings.xml", std::nullopt}, {"strings.xml", std::nullopt}});
    Probe probe;
    int frames = 0;
    probe.steps = {[&] { return ++frames > 1000; }};
    EXPECT_EQ(kNoAssetsExitCode, Run(probe));
    EXPECT_EQ(0, frames) << "no frame runs";
    const std::string log = Log();
    const std::string line = "ERROR: No game assets: neither settings.xml nor strings.xml is in the asset folder";
    ASSERT_NE(std::string::npos, log.find(line)) << log;
    EXPECT_EQ(std::string::npos, log.find(line, log.find(line) + 1)) << "said once";
    EXPECT_EQ(std::string::npos, log.find("not found")) << log;
}

// The string file's rows are found by a plain search, which reads past damage: the damage must
// still be named, and the rows before it still serve.
TEST_F(GameEntryTest, ADamagedStringsFileIsNamedInTheLogAndTheRowsFoundStillServe) {
    const std::string shipped = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/strings.xml");
    ASSERT_GT(shipped.size(), 1000u);
    UseOwnAssets({{"strings.xml", shipped.substr(0, shipped.size() / 2)}});
    Probe probe;
    std::string title;
    probe.afterInit = [&] { title = TDisplay::GetInstance()->GetWindow().Title(); };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ("Sea Bar", title);
    EXPECT_EQ(1u, CountOf(Log(), "String file strings.xml is damaged: ")) << Log();
}

// In full screen each switch resets the device to a back buffer of another height; the reset's
// own drawing must take the new one's letterbox offset, not the old one's.
TEST_F(GameEntryTest, ToggleLetterboxInFullScreenSwitchesBothWaysWithoutADeviceError) {
    Probe probe;
    probe.realDisplay = true;
    std::vector<std::string> seen;
    auto record = [&seen] {
        std::string state = DisplayState();
        // Only a real window system has a desktop to fit the letterboxed back buffer to.
        if (std::getenv("QZ_GAME_UNDER_XVFB")) {
            const OC50::TPoint offset = OC50::TRendererImpl::GetInstance()->GetLetterboxOffset();
            state += " at " + std::to_string(offset.x) + "," + std::to_string(offset.y);
        }
        seen.push_back(state + " | stored " +
                       std::to_string(TPlayerSettings::GetInstance()->GetPrefsDB()->GetInt("letterbox", -9, -1)));
    };
    probe.steps.push_back([&] {
        record();
        return true;
    });
    for (int i = 0; i < 2; ++i) {
        probe.steps.push_back([] { return LuaEval("ToggleLetterbox()") == "true"; });
        probe.steps.push_back([&, frames = 0]() mutable {
            if (++frames < 3)
                return false;
            record();
            return true;
        });
    }
    EXPECT_EQ(0, Run(probe));
    const bool xvfb = std::getenv("QZ_GAME_UNDER_XVFB") != nullptr;
    const std::string boxed = std::string("1024x768 full letterbox") + (xvfb ? " at 0,25" : "");
    const std::string whole = std::string("1024x768 full") + (xvfb ? " at 0,0" : "");
    EXPECT_EQ((std::vector<std::string>{boxed + " | stored -9", whole + " | stored 0", boxed + " | stored 1"}), seen);
    EXPECT_EQ(0u, CountOf(Log(), "INVALID_CALL")) << Log();
}

// SDL's offscreen driver has no desktop a window could fit: the display keeps full screen there.
TEST_F(GameEntryTest, AStoredWindowChoiceStartsInAWindowAndAltEnterStoresEachSwitchAtOnce) {
    if (!std::getenv("QZ_GAME_UNDER_XVFB"))
        GTEST_SKIP() << "needs a window system; runs under Xvfb";
    Probe first;
    first.realDisplay = true;
    first.afterInit = [] {
        TPlayerSettings::GetInstance()->GetPrefsDB()->SetInt("fullscreen", 0, -1, true);
    };
    EXPECT_EQ(0, Run(first));

    Probe second;
    second.realDisplay = true;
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
    probe.realDisplay = true;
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

// On the 1280x1024 screen the rerun under Xvfb makes, the full-screen letterboxed game has a back
// buffer of 1024x819 with the game area at (0, 25), stretched over the whole screen by 1.25: the
// game fills the width and rows 31.25 to 991.25, black bars above and below. The menu's sea
// (a 40 pixel border round a lighter middle, the shore and the border laid over it) must fill
// exactly that area, as the screen shows it.
// Rows and columns clear of the texts and the buttons are compared (no ship or gull is out yet).
TEST_F(GameEntryTest, TheMainMenuBackgroundFillsTheLetterboxedGameAreaOnTheScreen) {
    if (!std::getenv("QZ_GAME_UNDER_XVFB"))
        GTEST_SKIP() << "needs a window system; runs under Xvfb";
    Probe probe;
    probe.realDisplay = true;
    qztest::Image screen;
    probe.steps.push_back([] {
        OC50::TModalWindow* top = TPlatform::GetInstance()->GetWindowManager()->GetTopModal();
        return top && top->FindChild("quit", -1) != nullptr;
    });
    // Frames for the art to load and be presented.
    probe.steps.push_back([frames = 0]() mutable { return ++frames > 30; });
    probe.steps.push_back([&] { return GrabScreen(screen); });
    EXPECT_EQ(0, Run(probe));

    // The sea with the near shore and the border over it, as the menu layers them.
    qztest::Image background;
    ASSERT_TRUE(qztest::ReadPng("assets/mainmenu/sea.png", background));
    ASSERT_EQ(1024u, background.width);
    ASSERT_EQ(768u, background.height);
    for (const char* layer : {"assets/mainmenu/shore.png", "assets/mainmenu/frame.png"}) {
        qztest::Image over;
        ASSERT_TRUE(qztest::ReadPng(layer, over));
        ASSERT_EQ(background.pixels.size(), over.pixels.size()) << layer;
        for (size_t i = 0; i < over.pixels.size(); ++i) {
            const uint32_t a = over.pixels[i] >> 24, under = background.pixels[i], top = over.pixels[i];
            uint32_t mixed = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t channel =
                    (((top >> shift) & 0xFF) * a + ((under >> shift) & 0xFF) * (255 - a) + 127) / 255;
                mixed |= channel << shift;
            }
            background.pixels[i] = mixed;
        }
    }
    ASSERT_EQ(1280u, screen.width);
    ASSERT_EQ(1024u, screen.height);

    constexpr double kScale = 1.25;
    constexpr int kTop = 25;  // the game area's row in the back buffer
    // What the screen pixel's centre shows: the background's pixel there, or a black bar.
    auto expected = [&](uint32_t x, uint32_t y) -> uint32_t {
        const int gx = static_cast<int>((x + 0.5) / kScale);
        const int gy = static_cast<int>((y + 0.5) / kScale) - kTop;
        if (gy < 0 || gy >= 768)
            return 0xFF000000u;
        return 0xFF000000u | background.At(static_cast<uint32_t>(gx), static_cast<uint32_t>(gy));
    };
    // Game rows 20 (top border) and 720 (under the texts); game columns 20 (left border), 100 and
    // 1000 (right border).
    const uint32_t rows[] = {static_cast<uint32_t>((kTop + 20.5) * kScale), static_cast<uint32_t>((kTop + 720.5) * kScale)};
    const uint32_t columns[] = {static_cast<uint32_t>(20.5 * kScale), static_cast<uint32_t>(100.5 * kScale),
                                static_cast<uint32_t>(1000.5 * kScale)};
    qztest::Image shownRows(screen.width, 2), wantedRows(screen.width, 2);
    for (uint32_t i = 0; i < 2; ++i)
        for (uint32_t x = 0; x < screen.width; ++x) {
            shownRows.At(x, i) = screen.At(x, rows[i]);
            wantedRows.At(x, i) = expected(x, rows[i]);
        }
    qztest::Image shownColumns(3, screen.height), wantedColumns(3, screen.height);
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t y = 0; y < screen.height; ++y) {
            shownColumns.At(i, y) = screen.At(columns[i], y);
            wantedColumns.At(i, y) = expected(columns[i], y);
        }
    // The stretch filters: a pixel or two at each edge blends its neighbours.
    EXPECT_TRUE(qztest::MatchesImage(shownRows, wantedRows, "menu_background_rows", 4, 0.005));
    EXPECT_TRUE(qztest::MatchesImage(shownColumns, wantedColumns, "menu_background_columns", 4, 0.005));
    if (HasFailure())
        qztest::WritePng(qztest::GoldenOutputDir() + "/menu_screen.png", screen);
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
                                QZ_X11_LSAN_SUPPRESSIONS + "' xvfb-run -a -s "
                                "'-screen 0 1280x1024x24' '" +
                                self + "' --gtest_filter='GameEntryTest.*' > /dev/null 2>&1";
    EXPECT_EQ(0, std::system(command.c_str()));
}

} // namespace
