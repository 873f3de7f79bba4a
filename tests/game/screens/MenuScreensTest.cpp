// The menus' player choice, options and credits windows. In the running game: what the player
// choice hands its script's UpdatePlayerChoices (no, two, ten and twelve players, hostile names
// as text the labels' mark-up shows as it stands)
// and which player its buttons select; the options' controls from the stored preferences (out of
// range included) and SaveVolumes' committed levels, a missing control skipped; the credits'
// redraw. On the manual audio back end: a volume slider moved sets nothing, let go it sets its
// sound group and the effects slider plays one click.
#include "core/engine/TDisplay.h"
#include "core/foundation/TAssetManager.h"
#include "core/render/TTextMarkupState.h"
#include "core/shell/TPrefsDB.h"
#include "core/sound/TOggDataSourceBuilder.h"
#include "core/sound/TSoundManager.h"
#include "core/windows/TButton.h"
#include "core/windows/TImage.h"
#include "core/windows/TMessage.h"
#include "core/windows/TSlider.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/core/GameAssetTree.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/screens/menu/TChoosePlayer.h"
#include "game/screens/menu/TCredits.h"
#include "game/screens/menu/TOptions.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace menuscreenstest {

using namespace qzgametest;
using OC50::TString;

class MenuScreensTest : public GameRun {};

// Makes exactly these players (the last made is current), then the current one as given.
void MakePlayers(const std::vector<std::string>& names, int current) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    while (settings->GetNumUsers() > 0)
        settings->DeleteUser(0);
    for (const std::string& name : names)
        settings->CreateNewUser(TString(name.data(), int(name.size())));
    settings->SetCurrentUser(current);
}

// The window's call as the script's function gets it: "current count name,name" with each name
// in hex, one entry a call.
constexpr const char* kRecordChoices =
    "gHeard = {} "
    "function UpdatePlayerChoices( current, count, names ) "
    "  local hex = {} "
    "  for i, v in ipairs( names ) do "
    "    hex[i] = ( v:gsub( '.', function( c ) return string.format( '%02x', c:byte() ) end ) ) "
    "  end "
    "  gHeard[#gHeard + 1] = current .. ' ' .. count .. ' ' .. table.concat( hex, ',' ) "
    "end";

TEST_F(MenuScreensTest, ThePlayerChoiceHandsItsScriptTheCurrentPlayerTheCountAndTenNames) {
    std::vector<std::string> hostile = {
        "it's", "\"q\"", "back\\slash\\", "]] os.exit() --[[", "two\nlines\r", "%1% %s", "\xc3\xa9t\xc3\xa9",
        std::string(300, 'x'), "", "\x01\x7f" "9", "ten", "eleven",
    };
    struct Row {
        std::vector<std::string> names;
        int current;
    };
    const std::vector<Row> rows = {
        {{}, -1},
        {{"Ann"}, 0},
        {{"Ann", "Bo"}, 1},
        {std::vector<std::string>(hostile.begin(), hostile.begin() + 10), 9},
        {hostile, -1},
    };
    Probe probe;
    std::vector<std::string> heard;
    for (const Row& row : rows) {
        AddStep(probe, [&row] {
            MakePlayers(row.names, row.current);
            LuaDo(kRecordChoices);
        });
        AddDialogOverMenu(probe, "choice", "ChoosePlayerWindow{ name='choice', x=0, y=0, w=10, h=10 }");
        AddStep(probe, [&heard] {
            // Called again from the script, as after a player was made or deleted.
            LuaDo("SetPlayerChoices()");
            heard.push_back(LuaEval("table.concat( gHeard, ' | ' )") + " / selected " +
                            LuaEval("GetCurrentSelectedUser()") + " '" + LuaEval("GetSelectedPlayerName()") + "'");
        });
        AddCloseDialog(probe, "choice");
    }
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        std::string names;
        // The labels are mark-up: the names come as text to show as typed.
        for (size_t i = 0; i < row.names.size() && i < 10; ++i)
            names += (i ? "," : "") + HexOf(Str(OC50::EscapeMarkup(TString(row.names[i].c_str()))));
        const std::string call = std::to_string(row.current) + " " + std::to_string(row.names.size()) + " " + names;
        expected.push_back(call + " | " + call + " / selected 0 '" + (row.names.empty() ? "" : row.names[0]) + "'");
    }
    EXPECT_EQ(expected, heard);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

// The first of "button0" to "button9" that is a button and toggled on, 0 when none is; a window
// of that name that is no button does not count. Radio buttons of one group switch each other off.
TEST_F(MenuScreensTest, TheSelectedPlayerIsTheFirstToggledProfileButton) {
    std::string items = "ChoosePlayerWindow{ name='choice', x=0, y=0, w=400, h=400, ";
    for (int i = 0; i < 10; ++i) {
        const std::string name = "button" + std::to_string(i);
        if (i == 4)
            items += "Text{ name='button4', x=0, y=0, w=10, h=10 }, ";
        else
            items += std::string(i == 0 || i == 6 ? "BeginGroup(), " : "") + "Button{ name='" + name +
                     "', type=kRadio, x=0, y=" + std::to_string(i * 20) + ", w=10, h=10 }, ";
    }
    items += "}";
    struct Row {
        const char* toggles;  // Lua run before the question
        const char* expected;
    };
    const std::vector<Row> rows = {
        {"", "0 A"},
        {"SetButtonToggleState('button3', true)", "3 D"},
        {"SetButtonToggleState('button1', true)", "1 B"},  // button3 switched off: one group
        {"SetButtonToggleState('button1', false) SetButtonToggleState('button7', true)", "7 H"},
        {"SetButtonToggleState('button2', true)", "2 C"},  // 7 stays on in its own group
        {"SetButtonToggleState('button2', false) SetButtonToggleState('button7', false)", "0 A"},
    };
    Probe probe;
    AddStep(probe, [] {
        MakePlayers({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}, 9);
        LuaDo("function UpdatePlayerChoices() end");
    });
    AddDialogOverMenu(probe, "choice", items);
    std::vector<std::string> seen;
    AddStep(probe, [&] {
        for (const Row& row : rows) {
            LuaDo(row.toggles);
            seen.push_back(LuaEval("GetCurrentSelectedUser()") + " " + LuaEval("GetSelectedPlayerName()"));
        }
    });
    AddCloseDialog(probe, "choice");
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> expected;
    for (const Row& row : rows)
        expected.push_back(row.expected);
    EXPECT_EQ(expected, seen);
}

constexpr const char* kAllOptions =
    "OptionsWindow{ name='opts', x=0, y=0, w=600, h=400, "
    "Button{ name='fullscreen', type=kToggle, x=0, y=0, w=20, h=20 }, "
    "Button{ name='letterbox', type=kToggle, x=0, y=30, w=20, h=20 }, "
    "Button{ name='mutebox', type=kToggle, x=0, y=60, w=20, h=20 }, "
    "Button{ name='check_btn_tutorials', type=kToggle, x=0, y=90, w=20, h=20 }, "
    "Slider{ name='sfxlevelslider', x=100, y=0, w=200, h=20 }, "
    "Slider{ name='musiclevelslider', x=100, y=30, w=200, h=20 }, "
    "Slider{ name='voiceoverlevelslider', x=100, y=60, w=200, h=20 } }";

std::string SliderValue(const char* name) {
    const auto* slider = dynamic_cast<OC50::TSlider*>(TopModalChild(name));
    if (!slider)
        return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", double(slider->GetValue()));
    return text;
}

std::string ToggleOf(const char* name) {
    const auto* button = dynamic_cast<OC50::TButton*>(TopModalChild(name));
    if (!button)
        return "none";
    return std::string(button->GetToggleState() ? "on" : "off") +
           ((button->GetFlags() & OC50::TWindow::kEnabled) ? "" : " disabled");
}

// The stored levels, out of range too, as slider values; the check boxes exactly when their
// preference is 1; full screen and letterbox from the display, full screen not clickable when
// windowed play is not allowed. The sliders send nothing while they are set.
TEST_F(MenuScreensTest, TheOptionsShowTheStoredPreferencesAndTheDisplay) {
    struct Row {
        std::vector<std::pair<const char*, int>> prefs;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {{}, "sfx 0.75 music 0.5 voice 0.75 | mute off tutorials off"},
        {{{"soundlevel", -5}, {"musiclevel", 5000}, {"voiceoverlevel", 123}, {"soundoff", 7}, {"tutorialsoff", 1}},
         "sfx 0 music 1 voice 0.123 | mute off tutorials on"},
        {{{"soundlevel", INT_MAX}, {"musiclevel", 250}, {"voiceoverlevel", INT_MIN}, {"soundoff", 1}, {"tutorialsoff", 2}},
         "sfx 1 music 0.25 voice 0 | mute on tutorials off"},
    };
    Probe probe;
    std::vector<std::string> seen;
    std::string display;
    AddStep(probe, [] { MakePlayers({"Ann"}, 0); });
    for (const Row& row : rows) {
        AddStep(probe, [&row] {
            OC50::TPrefsDB* prefs = TPlayerSettings::GetInstance()->GetPrefsDB();
            for (const auto& [key, value] : row.prefs)
                prefs->SetInt(key, value, -2, true);
            LuaDo("gSliderMessages = 0");
        });
        AddDialogOverMenu(probe, "opts", kAllOptions);
        AddStep(probe, [&] {
            seen.push_back("sfx " + SliderValue("sfxlevelslider") + " music " + SliderValue("musiclevelslider") +
                           " voice " + SliderValue("voiceoverlevelslider") + " | mute " + ToggleOf("mutebox") +
                           " tutorials " + ToggleOf("check_btn_tutorials"));
            const OC50::TDisplay* shown = OC50::TDisplay::GetInstance();
            const bool windowed = shown && shown->IsWindowedAllowed();
            display = "fullscreen " + ToggleOf("fullscreen") + " letterbox " + ToggleOf("letterbox");
            EXPECT_EQ(display, std::string("fullscreen ") + (IsFullScreen() ? "on" : "off") +
                                   (windowed ? "" : " disabled") + " letterbox " + (IsLetterbox() ? "on" : "off"));
        });
        AddCloseDialog(probe, "opts");
    }
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> expected;
    for (const Row& row : rows)
        expected.push_back(row.expected);
    EXPECT_EQ(expected, seen);
    EXPECT_FALSE(display.empty());
}

// SaveVolumes keeps each slider's value times 1000, truncated, committed at once (the file shows
// it while the game runs); a slider the dialog lacks keeps its level; a dialog without any
// control opens and saves nothing; after the window is gone the script's call fails.
TEST_F(MenuScreensTest, SaveVolumesStoresTheSlidersThatAreThere) {
    Probe probe;
    std::vector<std::string> seen;
    auto stored = [this] {
        std::string out;
        for (const std::string line : {"soundlevel", "musiclevel", "voiceoverlevel"}) {
            const std::string dump = DumpPrefs();
            const size_t at = dump.find("user 0 " + line + "=");
            out += (out.empty() ? "" : " ") +
                   (at == std::string::npos ? line + " none" : dump.substr(at + 7, dump.find('\n', at) - at - 7));
        }
        return out;
    };
    AddStep(probe, [] { MakePlayers({"Ann"}, 0); });
    AddDialogOverMenu(probe, "opts", kAllOptions);
    AddStep(probe, [&] {
        dynamic_cast<OC50::TSlider*>(TopModalChild("sfxlevelslider"))->SetValue(0.7505f, true);
        dynamic_cast<OC50::TSlider*>(TopModalChild("musiclevelslider"))->SetValue(1.0f, true);
        dynamic_cast<OC50::TSlider*>(TopModalChild("voiceoverlevelslider"))->SetValue(0.0009f, true);
        LuaDo("SaveVolumes()");
        seen.push_back("all: " + stored());
    });
    AddCloseDialog(probe, "opts");
    AddDialogOverMenu(probe, "opts", "OptionsWindow{ name='opts', x=0, y=0, w=600, h=400, "
                                     "Slider{ name='musiclevelslider', x=100, y=30, w=200, h=20 } }");
    AddStep(probe, [&] {
        dynamic_cast<OC50::TSlider*>(TopModalChild("musiclevelslider"))->SetValue(0.3333f, true);
        LuaDo("SaveVolumes()");
        seen.push_back("music only: " + stored());
    });
    AddCloseDialog(probe, "opts");
    AddDialogOverMenu(probe, "opts", "OptionsWindow{ name='opts', x=0, y=0, w=600, h=400 }");
    AddStep(probe, [&] {
        LuaDo("gKeptSave = SaveVolumes SaveVolumes()");
        seen.push_back("no controls: " + stored());
    });
    AddCloseDialog(probe, "opts");
    AddStep(probe, [&] { seen.push_back("closed: " + LuaEval("pcall(gKeptSave)") + " " + stored()); });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "all: soundlevel=750 musiclevel=1000 voiceoverlevel=0",
                  "music only: soundlevel=750 musiclevel=333 voiceoverlevel=0",
                  "no controls: soundlevel=750 musiclevel=333 voiceoverlevel=0",
                  "closed: false soundlevel=750 musiclevel=333 voiceoverlevel=0",
              }),
              seen);
}

std::atomic<uint64_t> gCreditsNow{0};

// The credits window asks for a redraw on each of its 16 ms steps (frames of 16 ms on the test
// clock); a plain dialog in its place does not.
TEST_F(MenuScreensTest, TheCreditsRedrawEveryStep) {
    Probe probe;
    std::vector<int> redraws;
    for (const char* type : {"CreditsWindow", "Window"}) {
        AddDialogOverMenu(probe, "credits", std::string(type) + "{ name='credits', x=0, y=0, w=10, h=10 }");
        AddStep(probe, [&redraws] {
            gCreditsNow = qzos::MonotonicMs();
            qzos::SetMonotonicSource([] { return gCreditsNow.load(); });
            redraws.push_back(0);
            OC50::TWindowManager::Instance()->ClearRedraw();
        });
        probe.steps.push_back([&redraws, frames = 0]() mutable {
            // The flag as the frame's steps left it; cleared for the next frame's.
            OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
            redraws.back() += manager->NeedsRedraw() ? 1 : 0;
            manager->ClearRedraw();
            gCreditsNow += 16;
            return ++frames >= 20;
        });
        AddStep(probe, [] { qzos::SetMonotonicSource({}); });
        AddCloseDialog(probe, "credits");
    }
    EXPECT_EQ(0, Run(probe));
    qzos::SetMonotonicSource({});
    ASSERT_EQ(2u, redraws.size());
    EXPECT_GE(redraws[0], 18);
    EXPECT_LE(redraws[1], 2);
}

// The options window built by hand on the manual audio back end, its volume sliders driven
// through their own mouse handling.
class OptionsSoundTest : public GameAssetTree {
protected:
    void SetUp() override {
        GameAssetTree::SetUp();
        Add("audio/sfx/buttonclick.ogg", qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/audio/sfx/buttonclick.ogg"));
        Mount();
        OC50::RegisterOggDataSourceBuilder();
        m_assets = std::make_unique<OC50::TAssetManager>();
        m_assets->Update();
        m_sound = std::make_unique<OC50::TSoundManager>("manual", false);
        TGlobals::Create();
        TPlayerSettings::Create();
    }

    void TearDown() override {
        m_sound.reset();
        m_assets.reset();
        GameAssetTree::TearDown();
    }

    // A vertical slider of that name, 20 by 220, its thumb 20 by 20 at the top.
    static OC50::TSlider* AddSlider(TOptions& options, const char* name, int x) {
        auto* slider = new OC50::TSlider();
        slider->SetName(name);
        slider->SetPosition(x, 0);
        slider->SetSize(20, 220);
        options.AddChild(slider, true);
        slider->GetThumb()->SetSize(20, 20);
        return slider;
    }

    std::string Volumes() const {
        char text[96];
        std::snprintf(text, sizeof text, "groups %.2f %.2f %.2f, playing %zu", double(m_sound->GetVolume(0)),
                      double(m_sound->GetVolume(1)), double(m_sound->GetVolume(2)), m_sound->GetPlayingCount());
        return text;
    }

    std::unique_ptr<OC50::TAssetManager> m_assets;
    std::unique_ptr<OC50::TSoundManager> m_sound;
};

TEST_F(OptionsSoundTest, ASliderLetGoSetsItsGroupAndTheEffectsSliderPlaysOneClick) {
    for (int group = 0; group < 3; ++group)
        m_sound->SetGroupVolume(group, 1.0f);
    TOptions options;
    options.SetSize(400, 300);
    OC50::TSlider* effects = AddSlider(options, "sfxlevelslider", 0);
    OC50::TSlider* music = AddSlider(options, "musiclevelslider", 40);
    std::vector<std::string> seen;

    effects->OnMouseDown(OC50::TPoint(5, 5));
    effects->OnMouseMove(OC50::TPoint(5, 105));
    seen.push_back("effects moved to " + std::to_string(effects->GetValue()).substr(0, 4) + ": " + Volumes());
    effects->OnMouseUp(OC50::TPoint(5, 105));
    seen.push_back("effects let go: " + Volumes());

    music->OnMouseDown(OC50::TPoint(5, 5));
    music->OnMouseMove(OC50::TPoint(5, 50));
    seen.push_back("music moved: " + Volumes());
    music->OnMouseUp(OC50::TPoint(5, 50));
    seen.push_back("music let go: " + Volumes());

    // No voice-over slider: its message is not the window's.
    OC50::TMessage voice(OC50::TMessage::kSliderMouseUp, "voiceoverlevelslider");
    OC50::TMessage other(OC50::TMessage::kSliderValChanged, "sfxlevelslider");
    seen.push_back(std::string("voice-over ") + (options.OnMessage(&voice) ? "handled" : "passed") + ", moved " +
                   (options.OnMessage(&other) ? "handled" : "passed") + ": " + Volumes());
    EXPECT_EQ((std::vector<std::string>{
                  "effects moved to 0.50: groups 1.00 1.00 1.00, playing 0",
                  "effects let go: groups 0.50 1.00 1.00, playing 1",
                  "music moved: groups 0.50 1.00 1.00, playing 1",
                  "music let go: groups 0.50 0.22 1.00, playing 1",
                  "voice-over passed, moved passed: groups 0.50 0.22 1.00, playing 1",
              }),
              seen);
}

// SaveVolumes writes through to the file at once: another reader of the database sees the
// levels before anything else commits.
TEST_F(OptionsSoundTest, SaveVolumesCommitsEachLevel) {
    TPlayerSettings::GetInstance()->CreateNewUser("Ann");
    TOptions options;
    OC50::TSlider* effects = AddSlider(options, "sfxlevelslider", 0);
    OC50::TSlider* music = AddSlider(options, "musiclevelslider", 40);
    effects->SetValue(0.7505f, true);
    music->SetValue(1.0f, true);
    options.SaveVolumes();
    OC50::TPrefsDB reader(true);
    EXPECT_EQ(750, reader.GetInt("soundlevel", -1, 0));
    EXPECT_EQ(1000, reader.GetInt("musiclevel", -1, 0));
    EXPECT_EQ(750, reader.GetInt("voiceoverlevel", -1, 0)) << "no voice-over slider: kept";
}

} // namespace menuscreenstest
