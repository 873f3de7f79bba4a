// Mini-game level 1 ends, whatever its files and the stored values hold: one run of the game (the
// null display, the test's clock at 100 ms a frame, the tutorials on) plays the level once per row
// of the table, each row one hostile value in one file (or every time, speed, scale, count and
// place of a file set to it), and asks for the finish panel within the level's time and the
// grace, for the one warning that names the value, and for no warning written twice. The level
// lasts 6 s where the row's value lies elsewhere. The player of the tutorial clicks the tutorial
// fruit while "hint01" shows and dismisses a bubble with a button; a row whose tutorial waits for
// more shows the hints' own bound.
#include "core/engine/engine_main.h"
#include "game/app/LevelEndTable.h"
#include "game/core/player/player_progress.h"
#include "game/minigame/MiniGameRun.h"
#include "game/minigame/TMiniGameObject.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/screens/hints/TTimedHint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace mgendtest {

using namespace mgtest;
using endtable::Row;


std::vector<Row> MiniGameRows() {
    using endtable::Attr;
    using endtable::Preference;
    using endtable::Text;
    std::vector<Row> rows;
    const char* levels = "minigame/levels.xml";
    rows.push_back(Attr(levels, "levels/level01", "level_time", "1e30"));
    rows.push_back(Attr(levels, "levels/level01", "goal_points", "1e30"));
    rows.push_back(Attr(levels, "levels/level01", "goal_type", "abc"));
    Row never = Attr("config/minigame/emitters.xml", "root", "tutorial_activation_position", "2000,-2000");
    never.needle = "\"tutorial_activation_position\"";
    rows.push_back(never);
    rows.push_back(Attr("config/hints/minigame.xml", "root/hint01", "start_delay", "1e30"));
    rows.push_back(Text("a last hint nothing ends", "config/hints/minigame.xml",
                        "<root><hint01><panel label='hint_minigame01'/></hint01>"
                        "<hint02><panel label='hint_minigame02'/></hint02></root>",
                        "\"hint02\" showed"));
    rows.push_back(Preference("mg_level_number", "2147483647"));
    // Named with the element that asked for the script.
    const std::string click = "config/minigame/fx_params.xml: effects/fx_goal_object_click <fx_goal_object_click "
                              "layer=\"10\" effect=\"fx/sparkle.lua\"/>: effect \"fx/sparkle.lua\" ";
    rows.push_back(Text("a click effect never calling Done", "fx/sparkle.lua",
                        "SetNumParticles(8)\nfunction Update(s) end\n", click + "ran 10 s without ending; it is ended"));
    rows.push_back(Text("a click effect raising in Update", "fx/sparkle.lua",
                        "SetNumParticles(8)\nfunction Update(s) error('in update') end\n",
                        click + "raised a Lua error; the effect ends"));
    // Names no reader knows, named once with file, element and text at the level's result, the
    // only warning of the row; the glass keeps its own value where the file meant another.
    Row glass = Text("a misspelt attribute of the glass", "config/minigame/glass.xml",
                     "<root sprite_back_offset=\"0,0\" sprite_front_offset=\"0,-59\" sprite_progress_offset=\"-28,44\" "
                     "sprite_progress_min_height=\"8\" sprite_surface_offset=\"0,44\" sprite_icon_offset=\"0,72\" "
                     "sprite_icon_scle=\"0.6\"/>",
                     "config/minigame/glass.xml: root <root sprite_back_offset=");
    glass.line = "no attribute `sprite_icon_scle` of <root>; it is left out";
    glass.alone = true;
    rows.push_back(glass);
    // The order's icon a million times its size covered the screen with one texel: held to a
    // scale at which it is seen, as a dot neither.
    for (const auto& [value, used] : {std::pair<const char*, const char*>{"1e6", "10"}, {"0", "0.05"}}) {
        Row icon = Attr("config/minigame/glass.xml", "root", "sprite_icon_scale", value);
        icon.needle = std::string("root \"sprite_icon_scale\" is \"") + value + "\"; " + used + " is used (0.05..10)";
        icon.alone = true;
        rows.push_back(icon);
    }
    Row effect = Attr("config/minigame/fx_params.xml", "effects/fx_glass_in", "sped", "1200");
    effect.needle = "effects/fx_glass_in <fx_glass_in start_position=\"-60,120\" end_position=\"900,120\" layer=\"12\" "
                    "speed=\"1200\" sped=\"1200\"/>: no attribute `sped` of <fx_glass_in>; it is left out";
    effect.alone = true;
    rows.push_back(effect);
    // A later level's misspelt number: named at level 1's result, not taken for another level;
    // level 1 plays as ever.
    std::string numbers =
        endtable::RowText(Attr(levels, "levels/level01", "level_time", "6"), endtable::Staged(levels));
    const size_t third = numbers.find("<level03 ");
    EXPECT_NE(std::string::npos, third);
    numbers.replace(third, 9, "<level033 ");
    Row later = Text("a later level's misspelt number", levels, numbers,
                     "levels/level033 <level033 level_time=\"35\" speed_range=\"560,700\" total_number_range=\"4,8\" "
                     "goal_number_range=\"1,3\" goal_type=\"1\" goal_points=\"5\"/>: no element <level033> in "
                     "<levels>; it is left out");
    later.used = [] { EXPECT_EQ(1, GetMgLevelNumber()); };
    later.alone = true;
    rows.push_back(later);
    // The level's time misspelt: the unknown name is the row's one line (not besides a line of a
    // level without time); the level reads no time and still ends.
    std::string untimed =
        endtable::RowText(Attr(levels, "levels/level01", "level_time", "6"), endtable::Staged(levels));
    const size_t time = untimed.find("level_time=\"6\"");
    EXPECT_NE(std::string::npos, time);
    untimed.replace(time, 10, "level_tme");
    Row untimedRow = Text("a level's misspelt time", levels, untimed,
                          "minigame/levels.xml: levels/level01 <level01 level_tme=\"6\" speed_range=\"520,600\" "
                          "total_number_range=\"3,6\" goal_number_range=\"1,2\" goal_type=\"0\" goal_points=\"4\"/>: "
                          "no attribute `level_tme` of <level01>; it is left out");
    untimedRow.used = [] { EXPECT_EQ(0.0, TMiniGameSession::GetInstance()->GetLevelTime()); };
    untimedRow.alone = true;
    rows.push_back(untimedRow);
    endtable::AddSweeps(rows, levels, "levels/level01");
    endtable::AddSweeps(rows, "config/minigame/object.xml", "object");
    endtable::AddPlaceSweeps(rows, "config/minigame/emitters.xml", "root");
    endtable::AddSweeps(rows, "config/minigame/fx_params.xml", "effects", true);
    return rows;
}

// The tutorial's player: the tutorial fruit clicked while "hint01" shows, a bubble with a button
// dismissed by a click anywhere.
void PlayTutorial() {
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    TTimedHint* hint = session ? session->GetCurrentHint() : nullptr;
    TPanelHint* panel = hint ? hint->GetPanel() : nullptr;
    if (!panel || !panel->IsShown())
        return;
    if (panel->HasButton()) {
        SendClick(5, 5);
        return;
    }
    const TMiniGameObject* fruit = session->GetObjectHolder()->GetTutorialObject();
    if (hint->GetName() == "hint01" && fruit)
        SendClick(int(std::lround(fruit->GetPosition().x)), int(std::lround(fruit->GetPosition().y)));
}

class MiniGameEndTest : public MiniGameRun {
protected:
    void TearDown() override {
        endtable::WarningWatch::Stop();
        OC50::SetDisplayBackend("gl");
        MiniGameRun::TearDown();
    }
};

TEST_F(MiniGameEndTest, LevelOneEndsWithItsFinishPanelWhateverItsFilesHold) {
    const std::string assets = UseOwnAssets({});
    std::map<std::string, std::string> bases;
    bases["minigame/levels.xml"] =
        endtable::RowText(endtable::Attr("minigame/levels.xml", "levels/level01", "level_time", "6"),
                          endtable::Staged("minigame/levels.xml"));
    WriteOwnAsset(assets, "minigame/levels.xml", bases["minigame/levels.xml"]);
    const std::vector<Row> rows = MiniGameRows();
    for (const Row& row : rows)
        if (!row.file.empty() && !bases.count(row.file))
            bases[row.file] = endtable::Staged(row.file);

    OC50::SetDisplayBackend("null");
    Probe probe;
    StartOnTestClock(probe);
    AddMiniGame(probe, 1);

    endtable::TableHooks hooks;
    hooks.endLevel = [] {
        TMiniGameSession::Destroy();
        SetMgLevelNumber(1);
    };
    hooks.show = [] { Send("show"); };
    hooks.atStartPanel = [] { return MiniGame()->GetState() == TMiniGame::kStartPanel; };
    hooks.play = [] {
        Send("gameplay");
        TMiniGameSession* session = TMiniGameSession::GetInstance();
        double levelTime = session->GetLevelTime();
        if (levelTime > 60.0) {
            session->ClearTimeLeft();
            levelTime = 0.0;
        }
        return levelTime;
    };
    hooks.step = [](const Row&, int frame) {
        if (frame % 5 == 0)
            PlayTutorial();
    };
    hooks.atResult = [] {
        if (MiniGame()->GetState() != TMiniGame::kFinishPanel)
            return false;
        Ran();
        return true;
    };
    hooks.holding = [] { return std::string("the mini-game's session"); };
    hooks.restoredPreference = 1;
    endtable::TableRun table(rows, bases, assets, hooks);
    probe.steps.push_back([&table] {
        gMgNow += endtable::TableRun::kFrameMs;
        return MiniGame() && table.Step();
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(rows.size(), table.Played());
}

} // namespace mgendtest
