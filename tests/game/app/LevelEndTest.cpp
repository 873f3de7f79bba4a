// Level 1 ends, whatever its files, its scripts and the player's stored values hold: a run of the
// game (the null display, the test's clock at 100 ms a frame) for each third of the table plays
// the level once per row, each row one hostile value in one file (or every time, speed, scale and count of a
// file set to it), and asks for the result panel within the level's time and the grace, for the
// one warning that names the value, and for no warning written twice. The level is the sample's
// first with a guest, a monkey and the dog, its tutorial on, its waits shortened (4 s, patience of
// 2 s) where the row's value lies elsewhere; effects the level would not make unplayed are asked
// for as the world asks for them. Every hostile script (and the one that logs past its lines) runs
// in a damaged copy of the sample's mood effect and of the effect a click in play starts: one
// line names it, and the level ends in its own time.
#include "core/engine/engine_main.h"
#include "game/GameRun.h"
#include "support/HostileScripts.h"
#include "game/app/LevelEndTable.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/app/game_entry.h"
#include "game/core/level/TLevelTask.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/store_config.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"
#include "core/shell/TWindowEvent.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace levelendtest {

using namespace qzgametest;
using endtable::Row;

// Rows whose effects the level would not make unplayed: the world's calls for them.
constexpr int kPlayEffects = 1;

// The guest and the monkey pay 215 at most (the fruit and two extra coins): the expert value is
// within it, or every row would name a level that cannot be mastered.
constexpr const char* kFixtureLevels = R"(<?xml version="1.0"?>
<levels>
  <level1 goal="200" expert="210" max_bonus="10" level_time="4" dog="1"
          waiter_tray_capacity="2" fruits_amount01="2" soda_st="1">
    <tasks customers_catered="4"/>
    <line1><customer type="0" abs_time="0.5" order_1="fruit01" time="2"/></line1>
    <monkey_line1><monkey abs_time="0.5" order="fruit01" time="2"/></monkey_line1>
  </level1>
</levels>
)";

std::atomic<uint64_t> gNow{0};

// The base text with a copy of the element at `path` right after it.
std::string WithDuplicate(const std::string& base, const std::string& path) {
    TiXmlDocument document;
    document.Parse(base.c_str());
    TiXmlElement* element = document.RootElement();
    std::string rest = path.substr(path.find('/') + 1);
    while (element && !rest.empty()) {
        const size_t next = rest.find('/');
        element = element->FirstChildElement(rest.substr(0, next).c_str());
        rest = next == std::string::npos ? std::string() : rest.substr(next + 1);
    }
    EXPECT_NE(nullptr, element) << path;
    if (element)
        element->Parent()->InsertAfterChild(element, *element);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

using endtable::Replaced;

// The fixture level with every station a level of world 1 can have, for the rows of the stations'
// files and the data rules.
std::string StationLevels() {
    return Replaced(kFixtureLevels, "soda_st=\"1\">",
                    "soda_st=\"1\" fruits_amount02=\"1\" water_st=\"1\" ice_boxes_amount=\"1\" blenders_amount=\"1\" "
                    "juice_places_amount=\"1\" drink_places_amount=\"1\" drinks_amount=\"1\" bar_blender=\"1\" "
                    "salute=\"1\" pipes_amount=\"1\" coconuts_amount=\"1\">");
}

// The sample's own level file with level 1's waits shortened (its time 8 s, each guest's patience
// 2 s), the base of the rows on the sample's own files: they end in the level's own time.
std::string SampleLevels() {
    TiXmlDocument document;
    document.Parse(endtable::Staged("levels/pack01.xml").c_str());
    TiXmlElement* level = document.RootElement() ? document.RootElement()->FirstChildElement("level1") : nullptr;
    EXPECT_NE(nullptr, level);
    if (!level)
        return std::string();
    level->SetAttribute("level_time", "8");
    for (TiXmlElement* line = level->FirstChildElement(); line; line = line->NextSiblingElement())
        for (TiXmlElement* guest = line->FirstChildElement(); guest; guest = guest->NextSiblingElement())
            if (guest->Attribute("time"))
                guest->SetAttribute("time", "2");
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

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
enum ERowGroup {
    kFoundValues,
    kCharacterFiles,
    kWorldFiles,
    kDataRules,
    kStationFiles,
    kSampleFiles,
    kMoodScripts,
    kClickScripts
};

// Rows that click once in play, for the click's effect.
constexpr int kClickOnce = 2;

// The hostile scripts and the logging one, each in a damaged copy of one of the sample's own
// effect scripts: `damage` answers the copy holding the script.
std::vector<Row> HostileScriptRows(const std::string& file, const std::function<std::string(const char*)>& damage,
                                   int extra = 0) {
    std::vector<const qztest::HostileScript*> scripts;
    for (const qztest::HostileScript& script : qztest::kHostileScripts)
        scripts.push_back(&script);
    scripts.push_back(&qztest::kLoggingScript);
    std::vector<Row> rows;
    for (const qztest::HostileScript* script : scripts) {
        Row row = endtable::Text(file + " holding " + script->script, file, damage(script->script), std::string(), extra);
        row.script = script;
        row.line = qztest::ParticleLineOf(*script);
        rows.push_back(row);
    }
    return rows;
}

std::vector<Row> LevelRows(ERowGroup group) {
    using endtable::Attr;
    using endtable::Preference;
    using endtable::Text;
    std::vector<Row> rows;
    if (group == kMoodScripts) {
        // Run as the sample's mood effect loads, after its own lines: the first guest whose mood
        // falls runs it.
        const char* mood = "fx/mood_down.lua";
        const std::string own = endtable::Staged(mood);
        return HostileScriptRows(mood, [&own](const char* script) { return own + "\n" + script + "\n"; });
    }
    if (group == kClickScripts) {
        // Run at the first step of the effect a click in play starts, before its own lines.
        const char* click = "fx/click.lua";
        const std::string own = endtable::Staged(click);
        return HostileScriptRows(
            click,
            [&own](const char* script) {
                return Replaced(own, "function Update( seconds )\n",
                                "function Update( seconds )\n" + std::string(script) + "\n");
            },
            kClickOnce);
    }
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
    more.needle = "\"points_quantity\" is \"30\"";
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
    // Scripts that would crash the game, hold it or reach native code end the same way.
    rows.push_back(Text("a mood script recursing through a native function", mood,
                        "local function f(a, b) table.sort({3, 2, 1}, f) return a < b end table.sort({3, 2, 1}, f)\n",
                        mood));
    rows.push_back(Text("a mood script holding too much memory", mood,
                        "SetNumParticles(8)\nfunction Update(s) local t = {} for i = 1, 10 do t[i] = string.rep('x', 4e6) "
                        ".. i end end\n",
                        mood));
    rows.push_back(Text("a mood script loading native code", mood,
                        "SetNumParticles(8)\nfunction Update(s) package.loadlib('libc.so.6', 'puts') end\n", mood));
    // A mood script asking for what no script state offers: it finds nothing, so no line.
    Row reach = Text("a mood script reaching past its libraries", mood,
                     std::string("SetNumParticles(8)\nfunction Update(s) local _, e = pcall(function() ") +
                         qztest::kReachProbe + " end) if e ~= 'reached: nothing' then error(e) end Done() end\n",
                     mood);
    reach.named = false;
    rows.push_back(reach);
    // A hint that holds the level's clock and is never met.
    Row hold = Text("a hint holding the clock for good", "config/hints/level01.xml",
                    "<root><hint_tree><start_actions><lock_timer/><lock_customers/></start_actions>"
                    "<finish_conditions><waiter item='fruit02'/></finish_conditions></hint_tree></root>",
                    "held the level's clock");
    rows.push_back(hold);
    if (group == kFoundValues)
        return rows;
    rows.clear();
    if (group == kDataRules) {
        using endtable::Missing;
        const char* path = "config/world01/path.xml";
        const char* customers = "config/c_customers.xml";
        const char* waiter = "config/c_waiter.xml";
        const char* levels = "levels/pack01.xml";
        // Places: held around the screen or named as no number, never 0,0 in silence.
        for (const char* value : {"abc", "1e30,1e30", "nan,5", "-1e9,-1e9"})
            rows.push_back(Attr(customers, "root/tables_pos", "pos01", value));
        for (const char* value : {"1e30", "-1e30", "abc", ""})
            rows.push_back(Attr(path, "root/points/p", "x", value));
        rows.push_back(Missing(path, "root/points/p", "y", "point 0 is at \"357\",\"\""));
        rows.push_back(Attr("config/world01/o_trashbin.xml", "root/lvl1", "position", "nan,nan"));
        rows.push_back(Attr("config/world01/o_trashbin.xml", "root/lvl1", "position", "1e30,-1e30"));
        rows.push_back(Attr("config/world01/o_ice_st01.xml", "root/lvl1_01/item", "scale", "abc"));
        rows.push_back(Attr("config/world01/o_ice_st01.xml", "root/lvl1_01/item", "position", "-1e30,5"));
        rows.push_back(Attr("config/world01/o_tree01.xml", "root/fruit_01", "position02", "inf,inf"));
        rows.push_back(Attr(waiter, "root/items", "pos101", "1e30,1e30"));
        rows.push_back(Attr(waiter, "root/clouds", "pos01", "abc"));
        // Counts: a path without its count takes the points it lists, without a word (a missing
        // attribute reads its fallback silently); rest animations are held to those there are.
        Row uncounted = Missing(path, "root", "points_quantity", "points_quantity");
        uncounted.named = false;
        rows.push_back(uncounted);
        rows.push_back(Attr(path, "root", "points_quantity", "abc"));
        rows.push_back(Attr(waiter, "root", "num_stand_animations", "16"));
        rows.push_back(Attr("config/c_bartender.xml", "root", "num_stand_animations", "12"));
        rows.push_back(Attr("config/c_dog.xml", "root", "num_sit_animations", "9"));
        // Walk speeds: missing or no number, the kind's usual pace.
        rows.push_back(Missing(waiter, "root", "speed", "has no \"speed\"; 220 is used"));
        rows.push_back(Missing("config/c_dog.xml", "root", "speed", "has no \"speed\"; 240 is used"));
        rows.push_back(Missing("config/c_monkey.xml", "root", "speed", "has no \"speed\"; 160 is used"));
        rows.push_back(Attr("config/c_monkey.xml", "root", "speed", "nan"));
        // A level without its goal, expert value or tasks.
        rows.push_back(Missing(levels, "levels/level1", "goal", "has no \"goal\""));
        rows.push_back(Missing(levels, "levels/level1", "expert", "has no \"expert\""));
        rows.push_back(Text("a level without tasks", levels,
                            Replaced(StationLevels(), "<tasks customers_catered=\"4\"/>", ""), "has no \"tasks\""));
        // Elements given twice (the first counts) and a line without a table.
        rows.push_back(Text("a level given twice", levels, WithDuplicate(StationLevels(), "levels/level1"),
                            "levels/level1[1] is given more than once"));
        rows.push_back(Text("a line given twice", levels, WithDuplicate(StationLevels(), "levels/level1/line1"),
                            "levels/level1/line1[1] is given more than once"));
        rows.push_back(Text("a guest type given twice", customers,
                            WithDuplicate(FixtureOf(customers, "root/customer01",
                                                    {{"mood_initial", "2"}, {"time_decrease_mood_point", "1"}}),
                                          "root/customer01"),
                            "root/customer01[1] is given more than once"));
        rows.push_back(Text("a station level given twice", "config/world01/o_cooler.xml",
                            WithDuplicate(endtable::Staged("config/world01/o_cooler.xml"), "root/lvl1"),
                            "root/lvl1[1] is given more than once"));
        rows.push_back(Text("a line without a table", levels,
                            Replaced(StationLevels(), "<line1>", "<line6><customer type=\"0\" abs_time=\"0.5\" "
                                                                "order_1=\"soda\" time=\"2\"/></line6><line1>"),
                            "levels/level1/line6: the level has 5 lines"));
        // An order no station of the level can make: named, the guest still comes.
        rows.push_back(Text("an order the level cannot make", levels,
                            Replaced(StationLevels(), "order_1=\"fruit01\"", "order_1=\"drink04_ice\""),
                            "\"order_1\" is \"drink04_ice\", which the level cannot make: it has no drink plate 4"));
        return rows;
    }
    if (group == kSampleFiles) {
        const char* items = "config/items_costs.xml";
        const char* path = "config/world01/path.xml";
        const char* customers = "config/c_customers.xml";
        const char* levels = "levels/pack01.xml";
        // The bar's own prices and rewards: held, a text of no number worth nothing.
        for (const char* value : {"-1e30", "nan", "1e30"})
            rows.push_back(Attr(items, "root", "soda", value));
        rows.push_back(Attr("config/tasks_costs.xml", "root", "customers_catered", "1e30"));
        // A number with more after it reads its leading number, named with what was read.
        Row price = Attr(items, "root", "soda", "1,500");
        price.needle = "\"1,500\"; 1 is read";
        rows.push_back(price);
        Row speed = Attr("config/c_waiter.xml", "root", "speed", "220,5");
        speed.needle = "\"220,5\"; 220 is read";
        rows.push_back(speed);
        rows.push_back(Attr(levels, "levels/level1", "goal", "1.000,50"));
        rows.push_back(Attr(customers, "root/customer01", "mood_initial", "2 5"));
        // Path counts below the points listed take the listed points; a link to no point and a
        // second point of one name are named and left out.
        for (const char* value : {"0", "-3", " 5 "})
            rows.push_back(Attr(path, "root", "points_quantity", value));
        rows.push_back(Attr(path, "root/links/l", "p1", "abc"));
        rows.push_back(Text("two points of one name", path,
                            Replaced(endtable::Staged(path), "name=\"tree02\"", "name=\"tree01\""),
                            "is named \"tree01\" as point 7 is; the first counts"));
        // Places of one number are no place; sprite offsets and the effects' places are places.
        for (const char* value : {"300", "300;400", "300 400", "300,"})
            rows.push_back(Attr(customers, "root/tables_pos", "pos02", value));
        rows.push_back(Attr("config/world01/o_trashbin.xml", "root/lvl1/graphics/station", "position", "nan,nan"));
        rows.push_back(Attr("config/fx_params.xml", "effects/positions", "money_pos_table01", "300"));
        // Elements given twice count once, the first; an element no level knows counts not at all.
        rows.push_back(Text("tasks given twice", levels, WithDuplicate(SampleLevels(), "levels/level1/tasks"),
                            "levels/level1/tasks[1] is given more than once"));
        rows.push_back(Text("table places given twice", customers,
                            WithDuplicate(FixtureOf(customers, "root/customer01",
                                                    {{"mood_initial", "2"}, {"time_decrease_mood_point", "1"}}),
                                          "root/tables_pos"),
                            "root/tables_pos[1] is given more than once"));
        rows.push_back(Text("an element no level knows", levels, Replaced(SampleLevels(), "<tasks", "<bonus_line1/><tasks"),
                            "levels/level1/bonus_line1 is no element of a level"));
        return rows;
    }
    if (group == kStationFiles) {
        // Every time, scale and place of each station's file; -5 is a place like any, so it
        // meets the amounts alone.
        for (const char* file : {"o_tree01.xml", "o_tree02.xml", "o_cooler.xml", "o_ice_st01.xml",
                                 "o_blenderengine.xml", "o_barblender.xml", "o_salute.xml"}) {
            const std::string name = std::string("config/world01/") + file;
            for (const std::string& value : endtable::kHostileValues)
                rows.push_back(endtable::Sweep(name, "root", value, value != "-5"));
        }
        return rows;
    }
    // Every time, speed, scale and count of each file at each hostile value.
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

// A click in play through the game's message hook, above the bar where nothing takes it.
void ClickInPlay() {
    OC50::TWindowEvent event;
    event.point = OC50::TPoint(512, 160);
    for (const int kind : {OC50::TWindowEvent::Move, OC50::TWindowEvent::LeftDown, OC50::TWindowEvent::LeftUp}) {
        event.kind = kind;
        GameMessageHook(&event);
    }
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
        {"levels/pack01.xml", GetParam() == kSampleFiles                                   ? SampleLevels()
                              : GetParam() >= kDataRules && GetParam() <= kStationFiles ? StationLevels()
                                                                                        : kFixtureLevels},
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
    AddLevelSteps(probe, 1, true);
    // From here the game's time moves on the test's clock.
    AddStep(probe, [] {
        gNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gNow.load(); });
    });

    endtable::TableHooks hooks;
    // The prices and rewards are read again at the next level's start.
    hooks.endLevel = [] {
        TLevelSession::DestroyInstance();
        ForgetCosts();
    };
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
        if (frame == 1 && row.extra == kClickOnce)
            ClickInPlay();
    };
    hooks.atResult = [] { return LevelWindow()->GetState() == TGame::kFinishPanel; };
    hooks.holding = Holding;
    if (GetParam() == kSampleFiles || GetParam() == kMoodScripts || GetParam() == kClickScripts)
        hooks.checkGrace = true;
    endtable::TableRun table(rows, bases, assets, hooks);
    probe.steps.push_back([&table] {
        gNow += endtable::TableRun::kFrameMs;
        return LevelWindow() && table.Step();
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(rows.size(), table.Played());
    if (GetParam() == kMoodScripts || GetParam() == kClickScripts) {
        // The scripts reached no stored value: the quit stored the game's, every one readable.
        const std::string prefs = DumpPrefs();
        EXPECT_NE(std::string::npos, prefs.find("install level_number=1\n")) << prefs;
        EXPECT_EQ(std::string::npos, prefs.find("<undecipherable>")) << prefs;
    }
}

std::string GroupName(const testing::TestParamInfo<ERowGroup>& param) {
    static const char* const kNames[] = {"FoundValues",  "CharacterFiles", "WorldFiles",  "DataRules",
                                         "StationFiles", "SampleFiles",    "MoodScripts", "ClickScripts"};
    return kNames[param.param];
}

INSTANTIATE_TEST_SUITE_P(Rows, LevelEndTest, testing::Values(kFoundValues, kCharacterFiles, kWorldFiles, kDataRules, kStationFiles,
                                                          kSampleFiles, kMoodScripts, kClickScripts),
                         GroupName);

} // namespace levelendtest
