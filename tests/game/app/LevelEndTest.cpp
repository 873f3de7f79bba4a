// Level 1 ends, whatever its files, its scripts and the player's stored values hold: a run of the
// game (the null display, the test's clock at 100 ms a frame) for each third of the table plays
// the level once per row, each row one hostile value in one file (or every time, speed, scale and count of a
// file set to it), and asks for the result panel within the level's time and the grace, for the
// one warning that names the value, and for no warning written twice. The level is the sample's
// first with a guest, a monkey and the dog, its tutorial on, its waits shortened (4 s, patience of
// 2 s) where the row's value lies elsewhere; effects the level would not make unplayed are asked
// for as the world asks for them.
#include "core/engine/engine_main.h"
#include "game/GameRun.h"
#include "game/app/LevelEndTable.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/TLevelTask.h"
#include "game/core/TTaskHolder.h"
#include "game/core/game_tables.h"
#include "game/effects/TEffectHolder.h"
#include "game/world/TCharacterHolder.h"
#include "game/world/TItem.h"
#include "game/world/TItemHolder.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace levelendtest {

using namespace qzgametest;
using endtable::Row;

// Rows whose effects the level would not make unplayed: the world's calls for them.
constexpr int kPlayEffects = 1;

constexpr const char* kFixtureLevels = R"(<?xml version="1.0"?>
<levels>
  <level1 goal="200" expert="300" max_bonus="10" level_time="4" dog="1"
          waiter_tray_capacity="2" fruits_amount01="2" soda_st="1">
    <tasks customers_catered="4"/>
    <line1><customer type="0" abs_time="0.5" order_1="fruit01" time="2"/></line1>
    <monkey_line1><monkey abs_time="0.5" order="fruit01" time="2"/></monkey_line1>
  </level1>
</levels>
)";

std::atomic<uint64_t> gNow{0};

// The sample's file with some values set, as a row's base.
std::string FixtureOf(const std::string& file, const std::string& path,
                      std::initializer_list<std::pair<const char*, const char*>> values) {
    std::string text = endtable::Staged(file);
    for (const auto& [attribute, value] : values)
        text = endtable::RowText(endtable::Attr(file, path, attribute, value), text);
    return text;
}

// The table in three parts, each a run of its own (ctest runs them side by side): the values the
// issue found, the scripts and the hints; the characters' files; the path, the effects and the
// level file.
enum ERowGroup { kFoundValues, kCharacterFiles, kWorldFiles };

std::vector<Row> LevelRows(ERowGroup group) {
    using endtable::Attr;
    using endtable::Preference;
    using endtable::Text;
    std::vector<Row> rows;
    // The values the issue found, one at a time.
    const char* fx = "config/fx_params.xml";
    rows.push_back(Attr(fx, "effects/fx_task_completed/static_text", "duration", "1e30", kPlayEffects));
    rows.push_back(Attr(fx, "effects/fx_task_completed/static_text", "start_delay", "1e30", kPlayEffects));
    rows.push_back(Attr(fx, "effects/fx_item_collect", "speed", "1e-6", kPlayEffects));
    rows.push_back(Attr(fx, "effects/fx_fireworks01/rocket", "height", "1e30", kPlayEffects));
    rows.push_back(Attr(fx, "effects/fx_combo_2x", "time_fly", "1e30", kPlayEffects));
    rows.push_back(Attr(fx, "effects/fx_combo_2x/graphics", "alpha_fade_in_time", "1e30", kPlayEffects));
    rows.push_back(Attr(fx, "effects/positions", "star_produce_delay", "1e30", kPlayEffects));
    rows.push_back(Attr(fx, "effects/positions", "piaster_produce_delay", "1e30", kPlayEffects));
    rows.push_back(Attr("config/c_customers.xml", "root/customer01", "mood_initial", "1e9"));
    rows.push_back(Attr("config/world01/path.xml", "root/points/p", "x", "nan"));
    Row more = Attr("config/world01/path.xml", "root", "points_quantity", "30");
    more.needle = "\"points_quantity\" 30";
    rows.push_back(more);
    rows.push_back(Attr("config/c_waiter.xml", "root", "speed", "0"));
    rows.push_back(Attr("config/c_waiter.xml", "root", "speed", "-5"));
    rows.push_back(Attr("config/c_dog.xml", "root", "speed", "0"));
    rows.push_back(Attr("config/world01/o_trashbin.xml", "root/lvl1", "blink_max_scale", "1e30"));
    rows.push_back(Attr("levels/pack01.xml", "levels/level1", "level_time", "1e30"));
    rows.push_back(Attr("levels/pack01.xml", "levels/level1", "goal", "abc"));
    rows.push_back(Attr("levels/pack01.xml", "levels/level1", "expert", "nan"));
    rows.push_back(Attr("levels/pack01.xml", "levels/level1/tasks", "customers_catered", "abc"));
    rows.push_back(Preference("collection_item1", "2147483647"));
    // Effect scripts that raise (at load, in a member's set-up, in their Update), never end, or
    // do not compile: each effect ends, one line a level names the script.
    const char* mood = "fx/mood_down.lua";
    rows.push_back(Text("a mood script raising at load", mood, "error('at load')\n", mood));
    rows.push_back(Text("a mood script raising in a member's set-up", mood,
                        "SetNumParticles(8)\npPosition:Init(nil + 1)\nfunction Update() end\n", mood));
    rows.push_back(Text("a mood script raising in Update", mood,
                        "SetNumParticles(8)\nfunction Update(s) CreateParticles(1) error('in update') end\n", mood));
    rows.push_back(Text("a mood script never calling Done", mood, "SetNumParticles(8)\nfunction Update(s) end\n", mood));
    rows.push_back(Text("a mood script that does not compile", mood, "function Update( s\n", mood));
    // A hint that holds the level's clock and is never met.
    Row hold = Text("a hint holding the clock for good", "config/hints/level01.xml",
                    "<root><hold><start_actions><lock_timer/><lock_customers/></start_actions>"
                    "<finish_conditions><waiter item='fruit02'/></finish_conditions></hold></root>",
                    "held the level's clock");
    rows.push_back(hold);
    if (group == kFoundValues)
        return rows;
    // Every time, speed, scale and count of each file at each hostile value.
    rows.clear();
    if (group == kCharacterFiles) {
        endtable::AddSweeps(rows, "config/c_customers.xml", "root");
        endtable::AddSweeps(rows, "config/c_waiter.xml", "root");
        endtable::AddSweeps(rows, "config/c_dog.xml", "root");
        endtable::AddSweeps(rows, "config/c_monkey.xml", "root");
        return rows;
    }
    endtable::AddSweeps(rows, "config/world01/path.xml", "root");
    endtable::AddSweeps(rows, "config/fx_params.xml", "effects", false, kPlayEffects);
    endtable::AddSweeps(rows, "levels/pack01.xml", "levels/level1");
    return rows;
}

// What the world asks of the effect holder in play, asked for at once.
void PlayEffects() {
    TAppLevelSession* session = TAppLevelSession::Get();
    session->ReachExpert();
    TEffectHolder* effects = session->GetEffectHolder();
    // A completed task's banner and piasters (the level's own task is done in the first row).
    effects->AddTaskCompletedFx(OC50::TVec2(512.0f, 384.0f), TLevelTask(3, 4, 4, true));
    for (int32_t count : {2, 3, 4})
        effects->AddComboFx(0, count, OC50::TVec2(400.0f, 300.0f));
    for (int32_t number : {1, 2})
        effects->AddFireworksFx(OC50::TVec2(900.0f, 600.0f), number);
    effects->ProduceBonusCoin(TItem::kCoinGold, OC50::TVec2(330.0f, 330.0f), 0);
    effects->AddStarProduceFx(3, OC50::TVec2(330.0f, 330.0f), 0);
    effects->AddMoneyCollectFx(50, 0);
    effects->AddDropItemFx(item::kSoda, OC50::TVec2(520.0f, 330.0f));
}

// What keeps the running level open.
std::string Holding() {
    TAppLevelSession* session = TAppLevelSession::Get();
    if (!session)
        return "no session";
    const TCharacterHolder* characters = session->GetCharacterHolder();
    return "time " + std::to_string(session->GetTaskHolder()->GetTimeLeft()) + ", guests " +
           std::to_string(characters->GetCustomerCount()) + ", monkeys " + std::to_string(characters->GetMonkeyCount()) +
           ", items " + std::to_string(!session->GetItemHolder()->IsEmpty()) + ", effects " +
           std::to_string(session->GetEffectHolder()->GetEffects().size()) + (session->IsHintShown() ? ", a hint" : "") +
           ", play " + std::to_string(session->GetPlayTime());
}

class LevelEndTest : public GameRun, public testing::WithParamInterface<ERowGroup> {
protected:
    void TearDown() override {
        endtable::WarningWatch::Stop();
        qzos::SetMonotonicSource({});
        OC50::SetDisplayBackend("gl");
        GameRun::TearDown();
    }
};

TEST_P(LevelEndTest, LevelOneEndsWithItsResultWhateverItsFilesHold) {
    const std::string assets = UseOwnAssets({});
    // The row's base of each file: the fixture's where it shortens the waits, else the sample's.
    std::map<std::string, std::string> bases = {
        {"levels/pack01.xml", kFixtureLevels},
        {"config/c_customers.xml",
         FixtureOf("config/c_customers.xml", "root/customer01", {{"mood_initial", "2"}, {"time_decrease_mood_point", "1"}})},
        {"config/c_monkey.xml", FixtureOf("config/c_monkey.xml", "root", {{"time_stand", "2"}})},
    };
    for (const auto& [file, text] : bases)
        WriteOwnAsset(assets, file, text);
    const std::vector<Row> rows = LevelRows(GetParam());
    for (const Row& row : rows)
        if (!row.file.empty() && !bases.count(row.file))
            bases[row.file] = endtable::Staged(row.file);

    OC50::SetDisplayBackend("null");
    Probe probe;
    probe.maxFrames = 40000;
    AddLevelSteps(probe, 1, true);
    // From here the game's time moves on the test's clock.
    AddStep(probe, [] {
        gNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gNow.load(); });
    });

    endtable::TableHooks hooks;
    hooks.endLevel = [] { TLevelSession::DestroyInstance(); };
    hooks.show = [] { LevelWindow()->SendGameMessage("show"); };
    hooks.atStartPanel = [] { return LevelWindow()->GetState() == TGame::kStartPanel; };
    hooks.play = [] {
        LevelWindow()->SendGameMessage("gameplay");
        TTaskHolder* tasks = TAppLevelSession::Get()->GetTaskHolder();
        double levelTime = tasks->GetLevelTime();
        if (levelTime > 60.0) {
            tasks->SetTimeLeft(0.0f);
            levelTime = 0.0;
        }
        return levelTime;
    };
    hooks.step = [](const Row& row, int frame) {
        if (frame == 1 && row.extra == kPlayEffects)
            PlayEffects();
    };
    hooks.atResult = [] { return LevelWindow()->GetState() == TGame::kFinishPanel; };
    hooks.holding = Holding;
    endtable::TableRun table(rows, bases, assets, hooks);
    probe.steps.push_back([&table] {
        gNow += endtable::TableRun::kFrameMs;
        return LevelWindow() && table.Step();
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(rows.size(), table.Played());
}

std::string GroupName(const testing::TestParamInfo<ERowGroup>& param) {
    static const char* const kNames[] = {"FoundValues", "CharacterFiles", "WorldFiles"};
    return kNames[param.param];
}

INSTANTIATE_TEST_SUITE_P(Rows, LevelEndTest, testing::Values(kFoundValues, kCharacterFiles, kWorldFiles), GroupName);

} // namespace levelendtest
