// What the game does with a data file whose fault its readers could once pass in silence, met as a
// player meets it: a description's timeline given twice, a default font that cannot be read, a
// setting given in another form than its text, and the consequence of one named fault.
#include "core/foundation/data_ranges.h"
#include "core/render/TMiniVecFont.h"
#include "core/render/TTextMarkupState.h"
#include "core/render/TTextGraphic.h"
#include "core/shell/TSettings.h"
#include "core/sprites/T2dAnimation.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/windows/TText.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTaskHolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace namedformstest {

using namespace qzgametest;

std::string Staged(const std::string& file) { return qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/" + file); }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The log's problem lines ("ERROR", "not found", "Warning: "), each from where its text starts.
std::vector<std::string> Problems(const std::string& log) {
    std::vector<std::string> lines;
    for (std::string line : LogProblemsNaming(log, {""})) {
        for (const char* start : {"ERROR", "Warning: "})
            if (const size_t at = line.find(start); at != std::string::npos) {
                line = line.substr(at);
                break;
            }
        lines.push_back(line);
    }
    return lines;
}

// The characters of the text its runs draw with a glyph of their font, blanks left out: what a
// player sees of it.
std::string GlyphsDrawn(const OC50::TTextGraphic* text) {
    if (!text)
        return "<none>";
    const std::u32string chars = OC50::DecodeText(text->GetText());
    std::u32string drawn;
    for (const auto& line : text->GetLines())
        for (const OC50::TTextRun& run : line->runs)
            for (int i = std::max(run.first, 0); i <= run.last && i < int(chars.size()); ++i)
                if (chars[size_t(i)] != U' ' && run.scale > 0.0f && run.font->FindGlyph(chars[size_t(i)]) >= 0)
                    drawn += chars[size_t(i)];
    return Str(OC50::EncodeText(drawn));
}

std::string Unblank(std::string text) {
    std::erase(text, ' ');
    return text;
}

class NamedFormsTest : public GameRun {
protected:
    void TearDown() override {
        OC50::SetDisplayBackend("gl");
        GameRun::TearDown();
    }
};

// The waiter's standing description with its "main" timeline given again, of another frame time:
// the first is the one she stands by, and the second is named once with the file, the element and
// its text, the level's only line.
TEST_F(NamedFormsTest, ASecondTimelineOfOneNameIsNamedOnceAndTheFirstPlays) {
    const std::string waiter = "characters/mirra/stand01.xml";
    const std::string assets = UseOwnAssets({});
    const std::string first = R"(<timeline name="main" frametime="100">)";
    std::string text = Staged(waiter);
    const size_t end = text.find("</timeline>");
    ASSERT_NE(std::string::npos, end);
    const std::string timeline = text.substr(text.find(first), end + 11 - text.find(first));
    text.insert(end + 11, "\n  " + Replaced(timeline, "frametime=\"100\"", "frametime=\"80\""));
    WriteOwnAsset(assets, waiter, text);
    OC50::SetDisplayBackend("null");
    Probe probe;
    AddLevelSteps(probe, 1);
    int frameTime = -1;
    AddStep(probe, [&frameTime] {
        const auto texture = TResourceManager::GetInstance()->GetAnimatedTexture("characters/mirra/stand01");
        const auto main = texture ? std::dynamic_pointer_cast<OC50::T2dAnimation>(texture->GetAnimation("main")) : nullptr;
        frameTime = main ? main->GetDefaultFrameTime() : -2;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(100, frameTime);
    EXPECT_EQ(std::vector<std::string>{"Warning: characters/mirra/stand01.xml: sequence/timeline[1] is given more "
                                       "than once; the first counts, not sequence/timeline[2] <timeline "
                                       "name=\"main\" frametime=\"80\">"},
              Problems(Log()));
}

// The regular face's file damaged: one line names it with the built-in font that draws in its
// place, and the start panel's goal, expert and task lines are drawn glyph by glyph.
TEST_F(NamedFormsTest, ADefaultFontThatCannotBeReadIsTheBuiltInFontAndAllTextIsDrawn) {
    const std::string shipped = Staged("fonts/default.mvec");
    ASSERT_EQ("MVC4", shipped.substr(0, 4));
    struct Row {
        const char* what;
        std::string bytes;
        std::string line;
    };
    const Row rows[] = {
        {"cut to 8 bytes", shipped.substr(0, 8),
         "ERROR: Font file \"fonts/default.mvec\" is no font (8 bytes, of a font's 12-byte header beginning \"MVC4\"); "
         "the built-in font draws its text."},
        {"its glyph table past its end", shipped.substr(0, 12 + 18),
         "ERROR: Font file \"fonts/default.mvec\" damaged: its glyph table runs past the end."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OC50::TSettings::Clear();
        const std::string assets = UseOwnAssets({});
        WriteOwnAsset(assets, "fonts/default.mvec", row.bytes);
        OC50::SetDisplayBackend("null");
        Probe probe;
        probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
        AddStep(probe, [] {
            SwitchTutorialsOff();
            LuaDo("SetGamePart(2); SwapToModal('scripts/loader.lua');");
        });
        probe.steps.push_back([] { return TopModalChild("start") != nullptr; });
        AddWait(probe, 3);
        std::vector<std::string> shown, drawn;
        AddStep(probe, [&] {
            for (const char* name : {"goal_value_label", "goal_value", "expert_value_label", "expert_value", "task01"}) {
                auto* text = dynamic_cast<OC50::TText*>(TopModalChild(name));
                ASSERT_NE(nullptr, text) << name;
                // The panel's own face is the regular one: the fault is in its file.
                EXPECT_EQ("fonts/default.mvec", Str(text->GetTextGraphic()->GetFontName())) << name;
                shown.push_back(name + (": " + Unblank(Str(text->GetText()))));
                drawn.push_back(name + (": " + GlyphsDrawn(text->GetTextGraphic())));
            }
        });
        EXPECT_EQ(0, Run(probe));
        ASSERT_EQ(5u, shown.size());
        for (const std::string& line : shown)
            EXPECT_GT(line.size(), line.find(':') + 3) << line << ": a text to draw";
        EXPECT_EQ(shown, drawn);
        const std::string log = Log();
        EXPECT_EQ(std::vector<std::string>{row.line}, Problems(log)) << log;
    }
}

// A setting given as an attribute or an element inside its own is read as its text (none): named
// once with the file, the element and its text, and what it reads. Its text form says nothing.
TEST_F(NamedFormsTest, ASettingGivenInAnotherFormThanItsTextIsNamedOnce) {
    const std::string shipped = Staged("settings.xml");
    struct Row {
        const char* what;
        const char* given;
        const char* line;
    };
    const Row rows[] = {
        {"a flag as an attribute", R"(<vsyncwinmode value="1"/>)",
         R"(settings/vsyncwinmode <vsyncwinmode value="1"/>: a setting is the text inside its element, not its )"
         "attribute `value`; it reads as off"},
        {"a text in an element", "<windowtitle><text>Sea Bar</text></windowtitle>",
         "settings/windowtitle <windowtitle>: a setting is the text inside its element, not its element <text>; it "
         "reads \"\""},
        {"a flag as its text", "<vsyncwinmode>1</vsyncwinmode>", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OC50::TSettings::Clear();
        UseOwnAssets({{"settings.xml", Replaced(shipped, "<vsyncwinmode>1</vsyncwinmode>", row.given)}});
        OC50::SetDisplayBackend("null");
        Probe probe;
        bool vsync = false;
        probe.afterInit = [&vsync] { vsync = OC50::GetSettingBool("vsyncwinmode"); };
        AddWait(probe, 3);
        EXPECT_EQ(0, Run(probe));
        const std::vector<std::string> problems = Problems(Log());
        if (!row.line) {
            EXPECT_TRUE(vsync);
            EXPECT_EQ(std::vector<std::string>{}, problems);
            continue;
        }
        ASSERT_EQ(1u, problems.size()) << ::testing::PrintToString(problems);
        EXPECT_EQ(0u, problems[0].rfind("Warning: ", 0)) << problems[0];
        EXPECT_NE(std::string::npos, problems[0].find("settings.xml: ")) << problems[0];
        const std::string line = row.line;
        EXPECT_EQ(line, problems[0].substr(problems[0].size() - std::min(line.size(), problems[0].size())));
        EXPECT_FALSE(vsync);
    }
}

// One fault named, its consequence follows once over a level played to its result: the settings
// file emptied (its key of the saved data gone) and the HUD's task style misspelt.
TEST_F(NamedFormsTest, AConsequenceFollowsItsNamedCauseOnce) {
    const std::string status = "config/game_ui/panel_status.xml";
    struct Row {
        const char* what;
        const char* file;
        std::string text;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"settings.xml emptied", "settings.xml", "",
         {"ERROR: ::assets/settings.xml: Error document empty. (row 0, column 0); settings keep their defaults",
          "ERROR: settings.xml gives no \"encryptionkey\": the player's data cannot be saved"}},
        {"the HUD's task style misspelt", status.c_str(), Replaced(Staged(status), "<text_task ", "<text_tasq "),
         {"ERROR: CreateTextSprite: no style element",
          "Warning: config/game_ui/panel_status.xml: panel_status/text_tasq <text_tasq font=\"fonts/default.mvec\" "
          "size=\"15\" w=\"124\" h=\"40\" color=\"60,40,20,255\"/>: no element <text_tasq> in <panel_status>; it is "
          "left out"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OC50::TSettings::Clear();
        WriteOwnAsset(UseOwnAssets({}), row.file, row.text);
        OC50::SetDisplayBackend("null");
        Probe probe;
        AddLevelSteps(probe, 1);
        AddStep(probe, [] { LevelWindow()->SendGameMessage("show"); });
        probe.steps.push_back([] { return LevelWindow()->GetState() == TGame::kStartPanel; });
        AddStep(probe, [] { LevelWindow()->SendGameMessage("gameplay"); });
        AddWait(probe, 60);
        AddStep(probe, [] { TAppLevelSession::Get()->GetTaskHolder()->SetTimeLeft(0.5f); });
        probe.steps.push_back([] { return LevelWindow()->GetState() == TGame::kFinishPanel; });
        AddWait(probe, 10);
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(row.lines, Problems(Log()));
    }
}

}  // namespace namedformstest
