// Lines that name what a data file holds wrong, played on damaged copies of the sample's own files
// in the running level 1: each row one damaged value (a guest's order or type, the goal, a line far
// too long, an effect's time or speed), and for each row one line naming the file, the element and
// the file's text, no line twice, and the level's result within its own time, the grace unused.
// The sample's sound list, damaged for the whole run, is named once at start-up however many
// levels play. The level's clock is cut to a few seconds and the guests' patience shortened (in
// the guests' file, which no row damages), so that each row plays quickly.
#include "core/engine/engine_main.h"
#include "game/GameRun.h"
#include "game/app/LevelEndTable.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/level/TLevelTask.h"
#include "game/core/level/TTaskHolder.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItem.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace datalinestest {

using namespace qzgametest;
using endtable::Row;

constexpr const char* kLevels = "levels/pack01.xml";
constexpr const char* kFx = "config/fx_params.xml";
// The level's clock once play starts: the first guest (at 2 s) comes, the next ones do not.
constexpr float kPlaySeconds = 6.0f;

std::atomic<uint64_t> gNow{0};

// The staged level file with line 1 of level 1 holding `guests` copies of its first guest.
std::string LevelsWithLongLine(int guests) {
    TiXmlDocument document;
    document.Parse(endtable::Staged(kLevels).c_str());
    TiXmlElement* line = document.RootElement()->FirstChildElement("level1")->FirstChildElement("line1");
    TiXmlElement guest(*line->FirstChildElement("customer"));
    while (line->FirstChildElement())
        line->RemoveChild(line->FirstChildElement());
    for (int i = 0; i < guests; ++i)
        line->InsertEndChild(guest);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

std::vector<Row> Rows() {
    using endtable::Attr;
    std::vector<Row> rows;
    const char* guest = "levels/level1/line1/customer";
    Row order = Attr(kLevels, guest, "order_1", "lobster");
    order.needle = "levels/level1/line1/customer <customer type=\"0\" abs_time=\"2\" order_1=\"lobster\" "
                   "time=\"40\"/>: customer 1 of line1 orders nothing the game knows; not built";
    rows.push_back(order);
    Row type = Attr(kLevels, guest, "type", "9");
    type.needle = "levels/level1/line1/customer <customer type=\"9\" abs_time=\"2\" order_1=\"fruit01\" "
                  "time=\"40\"/>: customer 1 of line1 has type \"9\", which has no element in config/c_customers.xml";
    rows.push_back(type);
    // Five guests pay their bills (90) and at best the extra coin each (100): 590 at most.
    const std::string level = R"(levels/level1 <level1 goal="200" expert="340" max_bonus="10" level_time="120" )"
                              R"(waiter_tray_capacity="2" fruits_amount01="2" soda_st="1">: )";
    for (const std::string mark : {"goal", "expert"}) {
        Row row = Attr(kLevels, "levels/level1", mark, "50000");
        std::string text = level;
        text.replace(text.find(mark + "=\"") + mark.size() + 2, 3, "50000");
        row.needle = text + "\"" + mark + "\" is 50000, above the 590 the level's guests and monkeys can pay at most";
        rows.push_back(row);
    }
    rows.push_back(endtable::Text("a line of 1,001 guests", kLevels,
                                  LevelsWithLongLine(TCharacterHolder::kMaxLineGuests + 1),
                                  "levels/level1/line1 <line1>: holds more than 1000 guests; the rest are left out"));
    // Effects: the banner of a task asked for twice in a level, a collected coin's flight.
    Row duration = Attr(kFx, "effects/fx_task_completed/static_text", "duration", "-1");
    duration.needle = "effects/fx_task_completed/static_text \"duration\" is \"-1\"; 0 is used (0..20)";
    rows.push_back(duration);
    Row delay = Attr(kFx, "effects/fx_task_completed/stretching_sprite", "start_delay", "-3");
    delay.needle = "\"start_delay\" is \"-3\"; 0 is used";
    rows.push_back(delay);
    Row speed = Attr(kFx, "effects/fx_item_collect", "speed", "0");
    speed.needle = "effects/fx_item_collect <fx_item_collect speed=\"0\" start_scale=\"1\"";
    rows.push_back(speed);
    return rows;
}

// The sound list with a volume and a delay of no sense, and an effect whose file is gone.
std::string DamagedSounds() {
    std::string text = endtable::Staged("config/sounds.xml");
    auto set = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        text.replace(at, from.size(), to);
    };
    set(R"(filename="audio/sfx/customer_appear.ogg" max_refs="2" volume="0.8")",
        R"(filename="audio/sfx/customer_appear.ogg" max_refs="2" volume="nan")");
    set(R"(filename="audio/sfx/item_fly.ogg" max_refs="3" volume="0.8" delay="0.05")",
        R"(filename="audio/sfx/item_fly.ogg" max_refs="3" volume="0.8" delay="1e30")");
    return text;
}

class DataLinesTest : public GameRun {
protected:
    void TearDown() override {
        endtable::WarningWatch::Stop();
        qzos::SetMonotonicSource({});
        OC50::SetDisplayBackend("gl");
        GameRun::TearDown();
    }
};

TEST_F(DataLinesTest, EachDamagedValueOfTheSamplesFilesIsNamedOnceWithItsFileElementAndText) {
    const std::string assets = UseOwnAssets({});
    std::map<std::string, std::string> bases = {
        {kLevels, endtable::Staged(kLevels)},
        {kFx, endtable::Staged(kFx)},
    };
    std::string customers = endtable::Staged("config/c_customers.xml");
    customers = endtable::RowText(endtable::Attr("config/c_customers.xml", "root/customer01", "mood_initial", "2"),
                                  customers);
    customers = endtable::RowText(
        endtable::Attr("config/c_customers.xml", "root/customer01", "time_decrease_mood_point", "1"), customers);
    WriteOwnAsset(assets, "config/c_customers.xml", customers);
    WriteOwnAsset(assets, "config/sounds.xml", DamagedSounds());
    RemoveOwnAsset(assets, "audio/sfx/customer_menu_down.ogg");
    const std::vector<Row> rows = Rows();

    OC50::SetDisplayBackend("null");
    Probe probe;
    probe.maxFrames = 20000;
    AddLevelSteps(probe, 1, true);
    AddStep(probe, [] {
        gNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gNow.load(); });
    });
    size_t played = 0;
    endtable::TableHooks hooks;
    hooks.endLevel = [] { TLevelSession::DestroyInstance(); };
    hooks.show = [] { LevelWindow()->SendGameMessage("show"); };
    hooks.atStartPanel = [] { return LevelWindow()->GetState() == TGame::kStartPanel; };
    hooks.play = [] {
        LevelWindow()->SendGameMessage("gameplay");
        TAppLevelSession::Get()->GetTaskHolder()->SetTimeLeft(kPlaySeconds);
        return double(kPlaySeconds);
    };
    hooks.step = [](const Row&, int frame) {
        TEffectHolder* effects = TAppLevelSession::Get()->GetEffectHolder();
        // The task's banner twice a level; a coin collected.
        if (frame == 1 || frame == 30)
            effects->AddTaskCompletedFx(OC50::TVec2(512.0f, 384.0f), TLevelTask(3, 4, 4, true));
        if (frame == 1)
            effects->AddItemCollectFx(TItem::kCoinGold, 0, OC50::TVec2(330.0f, 330.0f), 0.0f);
    };
    hooks.atResult = [&rows, &played] {
        if (LevelWindow()->GetState() != TGame::kFinishPanel)
            return false;
        // Its own time, not the grace, ended it.
        EXPECT_LT(TAppLevelSession::Get()->GetPlayTime(), kPlaySeconds + kLevelEndGraceSeconds)
            << rows[std::min(played, rows.size() - 1)].what;
        return true;
    };
    hooks.holding = [] { return std::to_string(TAppLevelSession::Get()->GetPlayTime()) + " s played"; };
    endtable::TableRun table(rows, bases, assets, hooks);
    probe.steps.push_back([&table, &played] {
        gNow += endtable::TableRun::kFrameMs;
        const bool done = LevelWindow() && table.Step();
        played = table.Played();
        return done;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(rows.size(), table.Played());

    // The sound list's faults once each, at start-up, whatever the levels played since; no level
    // needed the grace.
    const std::string log = Log();
    for (const char* named :
         {"config/sounds.xml: sounds/sound \"volume\" is \"nan\"; 0 is used",
          "config/sounds.xml: sounds/sound \"delay\" is \"1e30\"; 10 is used",
          "config/sounds.xml: sounds/sound <sound filename=\"audio/sfx/customer_menu_down.ogg\" max_refs=\"2\" "
          "volume=\"0.8\" delay=\"0\"/>: no sound file \"audio/sfx/customer_menu_down.ogg\"; the effect is silent"}) {
        EXPECT_EQ(1u, LogProblemsNaming(log, {named}).size()) << named;
    }
    EXPECT_EQ(std::string::npos, log.find("past its time")) << "a level needed the grace";
}

} // namespace datalinestest
