// Lines that name what a data file holds wrong, played on damaged copies of the sample's own files
// in the running level 1: each row one damaged value (a guest's order, type or patience, the goal,
// a line far too long, an effect's time, speed or element, the guests' order cloud, a text style's
// size, a misspelt price key, task name or level attribute, a second order of no item, a chapter
// of no file, a station file's grade or index misspelt where the level plays another, a fruit's
// place misspelt, a misspelt number of a grade, a guest kind or a level the level does not reach),
// and for each row one line naming the file, the element (one of many same-named ones by its key
// or place) and the file's text, that line the row's only warning, no line twice,
// the value the level uses where it lives in the level, and the level's result within its own
// time, the grace unused. A misspelt station grade is named already as play starts; a grade
// present that the level does not reach gives no line. The sample's sound list, damaged for the
// whole run (a volume, a delay, a file gone, a file cut, a file given twice), is named once at
// start-up however many levels play, and its effects use the held values and the first entry of a
// doubled file. The level's clock is cut to a few seconds and the guests' patience shortened (in
// the guests' file, whose rows damage other values), so that each row plays quickly.
#include "core/engine/engine_main.h"
#include "game/GameRun.h"
#include "game/app/LevelEndTable.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/level/TLevelTask.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/store_config.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/sound/TCustomSound.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/screens/hud/TLevelHud.h"
#include "core/render/TTextGraphic.h"
#include "game/world/scenery/TFlyingScenery.h"
#include "game/world/scenery/TSeagullHolder.h"
#include "game/world/scenery/TShipHolder.h"
#include "game/effects/sprites/TCustomSprite.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/path/TPathGraph.h"
#include "game/world/scenery/TSceneryPass.h"
#include "game/world/scenery/TWorldEnvironment.h"
#include "game/screens/hud/TStatusPanel.h"
#include "game/screens/hints/THintHolder.h"
#include "game/screens/hints/THintScript.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/characters/TWaiter.h"
#include "game/world/stations/TInteriorObject.h"
#include "game/world/stations/TStation.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/stations/TTree.h"
#include "game/world/items/TItem.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

namespace datalinestest {

using namespace qzgametest;
using endtable::Row;

constexpr const char* kLevels = "levels/pack01.xml";
constexpr const char* kFx = "config/fx_params.xml";
constexpr const char* kCustomers = "config/c_customers.xml";
constexpr const char* kCutSound = "audio/sfx/time_is_up.ogg";
constexpr const char* kItemCosts = "config/items_costs.xml";
constexpr const char* kStarts = "config/cutscenes/start.xml";
// A row's play beyond the table's: a coin flown from the screen's far corner; the value a
// misspelt name leaves to the reader, looked at in the row's first frame.
constexpr int kFarCoin = 1;
constexpr int kSodaLayer = 2;
constexpr int kWaiterClouds = 3;
constexpr int kStarCount = 4;
constexpr int kHintWaits = 5;
constexpr int kNotAlone = 6;
constexpr int kFirstPanel = 7;
constexpr const char* kSoda = "config/world01/o_soda_st.xml";
constexpr const char* kWaiterFile = "config/c_waiter.xml";
constexpr const char* kTree = "config/world01/o_tree01.xml";
constexpr const char* kEngine = "config/world01/o_blenderengine.xml";
constexpr const char* kIceBox = "config/world01/o_ice_st01.xml";
constexpr const char* kWall = "config/world01/o_wall.xml";
constexpr const char* kHints = "config/hints/level01.xml";
constexpr const char* kScenery = "config/world01/environment.xml";
constexpr const char* kPath = "config/world01/path.xml";
// The level's clock once play starts: the first guest (at 2 s) comes, the next ones do not.
constexpr float kPlaySeconds = 6.0f;

// The running test's log, for a row that asks what was written before play started.
std::function<std::string()> gLog;

std::atomic<uint64_t> gNow{0};

TTaskHolder* Tasks() { return TAppLevelSession::Get()->GetTaskHolder(); }
// The guests of line 1 still to come, in their order.
const TCharacterHolder::TLine& Line1() { return TAppLevelSession::Get()->GetCharacterHolder()->GetLine(0); }
const TCustomer& LastOfLine1() { return *Line1().rbegin()->second; }

// The lines of the log that hold every one of the texts.
size_t LinesHolding(const std::string& log, std::initializer_list<const char*> texts) {
    size_t count = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        bool all = true;
        for (const char* text : texts)
            all = all && line.find(text) != std::string::npos;
        count += all;
    }
    return count;
}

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

// The text with its element at `path` below the root changed by `edit`.
std::string Edited(const std::string& text, std::initializer_list<const char*> path,
                   const std::function<void(TiXmlElement*)>& edit) {
    TiXmlDocument document;
    document.Parse(text.c_str());
    TiXmlElement* element = document.RootElement();
    for (const char* name : path)
        element = element ? element->FirstChildElement(name) : nullptr;
    EXPECT_NE(nullptr, element);
    if (element)
        edit(element);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

// The guests' order cloud: a count, a flag, an effect of no file, its sprites nested too deep.
std::vector<Row> CloudRows(const std::string& customers) {
    using endtable::Attr;
    std::vector<Row> rows;
    const char* cloud = "root/order/graphics/cloud_order";
    const char* glow = "root/order/graphics/cloud_glow";
    Row textures = Attr(kCustomers, cloud, "textures_number", "1e9");
    textures.needle = std::string(cloud) + " \"textures_number\" is \"1e9\"; 100 is used (0..100)";
    rows.push_back(textures);
    // A whole number read as any: its line shows integers.
    Row flip = Attr(kCustomers, glow, "flip_horizontal", "1e30");
    flip.needle = std::string(glow) + " \"flip_horizontal\" is \"1e30\"; 2147483647 is used (-2147483648..2147483647)";
    rows.push_back(flip);
    rows.push_back(endtable::Text("the order cloud's glow an effect of no file", kCustomers,
                                  Edited(customers, {"order", "graphics", "cloud_glow"},
                                         [](TiXmlElement* element) {
                                             element->SetAttribute("type", "fx_sprite");
                                             element->RemoveAttribute("texture");
                                             element->SetAttribute("effect", "fx/none");
                                         }),
                                  std::string(glow) + R"( <cloud_glow type="fx_sprite" alpha="0" effect="fx/none"/>: )"
                                                      R"(effect "fx/none" has no script file; it shows nothing)"));
    rows.push_back(endtable::Text("the order cloud nested 70 deep", kCustomers,
                                  Edited(customers, {"order", "graphics", "cloud_order", "cloud_number02"},
                                         [](TiXmlElement* element) {
                                             for (int i = 0; i < 70; ++i)
                                                 element = element->InsertEndChild(TiXmlElement("deep"))->ToElement();
                                         }),
                                  "/deep <deep>: its elements, nested deeper than 64 levels, are left out"));
    return rows;
}

// The level's object of the kind (a station or a spot), or null.
template <class T>
const T* LevelObject(int kind) {
    for (const auto& object : TAppLevelSession::Get()->GetStationHolder()->GetObjects())
        if (auto* found = dynamic_cast<T*>(object.get()); found && found->GetType() == kind)
            return found;
    return nullptr;
}

// A station file's grade or index renamed in the file (a misspelling no kind makes): one line with
// the file, the element and its text, already written as play starts (the file declares every
// grade it may hold, so the name is known wrong before any part of the file is reached), and the
// level plays the grade it has.
Row RenamedPart(const char* file, std::initializer_list<const char*> path, const char* to, const std::string& tag,
                const std::function<void()>& used) {
    Row row = endtable::Text(std::string("a station part renamed ") + to, file,
                             Edited(endtable::Staged(file), path, [to](TiXmlElement* element) { element->SetValue(to); }),
                             "root/" + std::string(to) + " <" + to + " " + tag);
    const std::string line = std::string("Warning: ") + file + ": root/" + to + " <" + to + " " + tag;
    const std::string said = std::string("no element <") + to + "> in <root>; it is left out";
    row.used = [line, said, used] {
        EXPECT_EQ(1u, LinesHolding(gLog(), {line.c_str(), said.c_str()})) << "not named as the level starts";
        if (used)
            used();
    };
    return row;
}

// The station files' grade and index names: a misspelt grade, reached or not, an ice box's index
// and a fruit's; a fruit's place of a count misspelt.
std::vector<Row> StationRows() {
    std::vector<Row> rows;
    // The engine's spot (level 0) is built; its blending grade is misspelt.
    rows.push_back(RenamedPart(kEngine, {"lvl1"}, "lvl11", "position=\"684,640\" layer=\"640\"", [] {
        const TInteriorObject* spot = LevelObject<TInteriorObject>(kBlenderEngine);
        ASSERT_TRUE(spot);
        EXPECT_EQ(0, spot->GetLevel());
        EXPECT_EQ(620, spot->GetLayer());
    }));
    // Level 1's tree has two fruits: it is its second grade, and its third is never reached.
    const auto treeOfTwo = [] {
        const TTree* tree = LevelObject<TTree>(kTree01);
        ASSERT_TRUE(tree);
        EXPECT_EQ(2, tree->GetLevel());
        EXPECT_EQ(OC50::TVec2(90.0f, 360.0f), tree->GetPosition());
    };
    rows.push_back(RenamedPart(kTree, {"tree_lvl3"}, "tree_lvl33", "position=\"90,360\"", treeOfTwo));
    rows.push_back(RenamedPart(kTree, {"fruit_03"}, "fruit_3", "layer=\"365\"", treeOfTwo));
    rows.push_back(RenamedPart(kIceBox, {"lvl1_01"}, "lvl1_1", "position=\"788,640\"", nullptr));
    // The tree's first fruit grows as play starts, at its place for two fruits; its place for
    // three misspelt is named as the level ends.
    Row place = endtable::Text("a fruit's place misspelt", kTree,
                               Edited(endtable::Staged(kTree), {"fruit_01"},
                                      [](TiXmlElement* element) {
                                          element->RemoveAttribute("position03");
                                          element->SetAttribute("position3", "55,340");
                                      }),
                               "root/fruit_01 <fruit_01 layer=\"365\"");
    place.line = "no attribute `position3` of <fruit_01>; it is left out";
    rows.push_back(place);
    return rows;
}

// The text styles of the level's status panel, a station's layer and a gull's speed: each value held
// to what it sizes, and its line the row's only warning.
std::vector<Row> SizeRows() {
    using endtable::Attr;
    std::vector<Row> rows;
    const char* status = "config/game_ui/panel_status.xml";
    const struct {
        const char* file;
        const char* path;
        const char* attribute;
        const char* value;
        const char* needle;
    } sizes[] = {
        // The money's text a billion points high, or of no height, left only its shadow: its size
        // is held to its box's height (32) and to a size that draws a glyph.
        {status, "panel_status/text_score", "size", "1e9", "panel_status/text_score \"size\" is \"1e9\"; 32 is used (6..32)"},
        {status, "panel_status/text_score", "size", "0", "panel_status/text_score \"size\" is \"0\"; 6 is used (6..32)"},
        {status, "panel_status/text_score", "size", "256", "panel_status/text_score \"size\" is \"256\"; 32 is used (6..32)"},
        // The goal laid out in a box a billion wide was drawn outside its own.
        {status, "panel_status/text_goal_value", "w", "1e9",
         "panel_status/text_goal_value \"w\" is \"1e9\"; 1024 is used (0..1024)"},
        {status, "panel_status/text_task", "line_padding", "-1e9",
         "panel_status/text_task \"line_padding\" is \"-1e9\"; -256 is used (-256..256)"},
    };
    // A station's layer at the int32 end wrapped behind everything once a base was added; held
    // to the data layers, it draws over the bar.
    Row layer = Attr(kSoda, "root/lvl1", "layer", "2147483647");
    layer.needle = "root/lvl1 \"layer\" is \"2147483647\"; 100000 is used (-100000..100000)";
    layer.alone = true;
    layer.used = [] {
        int found = 0;
        for (const auto& object : TAppLevelSession::Get()->GetStationHolder()->GetObjects())
            if (auto* station = dynamic_cast<TStation*>(object.get());
                station && station->GetControlPoint() == OC50::TString("soda")) {
                EXPECT_EQ(100000, station->GetLayer());
                ++found;
            }
        EXPECT_EQ(1, found);
    };
    rows.push_back(layer);
    // A gull's speed held to a place's range crossed the screen in half a second, or stood off
    // it: held to a speed that crosses it in a second at most, and moves.
    const char* gull = "root/gull01";
    for (const auto& [value, used] : {std::pair<const char*, float>{"1e9,1e9", 1024.0f}, {"0,0", 10.0f}}) {
        Row speed = Attr("config/world01/seagulls.xml", gull, "speed_range", value);
        speed.needle = std::string(gull) + " \"speed_range\" is \"" + value + "\"; " +
                       (used > 100.0f ? "1024,1024" : "10,10") + " is used (10..1024)";
        speed.alone = true;
        speed.used = [used = used] {
            const TWorldEnvironment* world = TAppLevelSession::Get()->GetWorldEnvironment();
            ASSERT_TRUE(world && world->GetSeagullHolder());
            ASSERT_FALSE(world->GetSeagullHolder()->GetObjects().empty());
            EXPECT_EQ(used, world->GetSeagullHolder()->GetObjects().front()->GetSpeed());
        };
        rows.push_back(speed);
    }
    for (const auto& size : sizes) {
        Row row = Attr(size.file, size.path, size.attribute, size.value);
        row.needle = size.needle;
        row.alone = true;
        if (std::string(size.path) == "panel_status/text_score") {
            // The money is laid out at the size the line gives, and shows its digits.
            const int32_t used = std::string(size.value) == "0" ? 6 : 32;
            row.used = [used] {
                const TLevelHud* hud = LevelWindow() ? LevelWindow()->GetHud() : nullptr;
                const TStatusPanel* panel = hud ? hud->GetStatusPanel() : nullptr;
                const OC50::TTextSpritePtr text = panel ? panel->GetScoreText() : nullptr;
                ASSERT_TRUE(text && text->GetTextGraphic());
                EXPECT_EQ(used, text->GetTextGraphic()->GetFontSize());
                EXPECT_FALSE(text->GetTextGraphic()->GetLines().empty()) << "the money shows";
            };
        }
        rows.push_back(row);
    }
    return rows;
}

// How far the running level's waiter moves her cloud at the work point (a huge value when there
// is no waiter).
OC50::TVec2 CloudShiftAt(const char* point) {
    const TWaiter* waiter = TAppLevelSession::Get()->GetCharacterHolder()->GetWaiter();
    EXPECT_TRUE(waiter);
    return waiter ? waiter->CloudShiftAt(OC50::TString(point)) : OC50::TVec2(1.0e9f, 1.0e9f);
}

std::vector<Row> SweepRows();

std::vector<Row> Rows(const std::string& customers) {
    using endtable::Attr;
    std::vector<Row> rows;
    const char* guest = "levels/level1/line1/customer";
    Row order = Attr(kLevels, guest, "order_1", "lobster");
    order.needle = "levels/level1/line1/customer[1] <customer type=\"0\" abs_time=\"2\" order_1=\"lobster\" "
                   "time=\"40\"/>: customer 1 of line1 orders nothing the game knows; not built";
    // The guest is left out: two of line 1's three come.
    order.used = [] { EXPECT_EQ(2u, Line1().size()); };
    rows.push_back(order);
    Row type = Attr(kLevels, guest, "type", "9");
    type.needle = "levels/level1/line1/customer[1] <customer type=\"9\" abs_time=\"2\" order_1=\"fruit01\" "
                  "time=\"40\"/>: customer 1 of line1 has type \"9\", which has no element in config/c_customers.xml";
    type.used = [] { EXPECT_EQ(2u, Line1().size()); };
    rows.push_back(type);
    // One guest of many: the line says which (the third of line 1, still to come at the row's
    // end), and its patience of no number reads 0.
    Row patience = Attr(kLevels, "levels/level1/line1/customer[3]", "time", "nan");
    patience.needle = "levels/level1/line1/customer[3] \"time\" is \"nan\"; 0 is used (0..3600)";
    patience.used = [] {
        ASSERT_EQ(3u, Line1().size());
        EXPECT_EQ(60.0f, Line1().rbegin()->first);
        EXPECT_EQ(0.0f, LastOfLine1().GetDelay());
        EXPECT_EQ(40.0f, Line1().begin()->second->GetDelay()) << "the other guests keep theirs";
    };
    rows.push_back(patience);
    // Five guests pay their bills (90) and at best the extra coin each (100): 590 at most.
    const std::string level = R"(levels/level1 <level1 goal="200" expert="340" max_bonus="10" level_time="120" )"
                              R"(waiter_tray_capacity="2" fruits_amount01="2" soda_st="1">: )";
    for (const std::string mark : {"goal", "expert"}) {
        Row row = Attr(kLevels, "levels/level1", mark, "50000");
        std::string text = level;
        text.replace(text.find(mark + "=\"") + mark.size() + 2, 3, "50000");
        row.needle = text + "\"" + mark + "\" is 50000, above the 590 the level's guests and monkeys can pay at most";
        // Kept: the level is lost, as the file asks.
        row.used = [mark] { EXPECT_EQ(50000, mark == "goal" ? Tasks()->GetGoal() : Tasks()->GetExpert()); };
        rows.push_back(row);
    }
    Row line = endtable::Text("a line of 1,001 guests", kLevels, LevelsWithLongLine(TCharacterHolder::kMaxLineGuests + 1),
                              "levels/level1/line1 <line1>: holds more than 1000 guests; the rest are left out");
    line.used = [] { EXPECT_EQ(size_t(TCharacterHolder::kMaxLineGuests), Line1().size()); };
    rows.push_back(line);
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
    // A speed too slow for the way from the far corner to the money: the coin lands after 30 s.
    const std::string collect = R"(<fx_item_collect speed="50" start_scale="1" end_scale="0.6" steepness="0.25" )"
                                R"(angle_per_sec="6.28" moutin_delay="0.03"/>)";
    Row slow = Attr(kFx, "effects/fx_item_collect", "speed", "50", kFarCoin);
    slow.needle = "effects/fx_item_collect " + collect + ": an image flew 30 s without arriving; it lands";
    rows.push_back(slow);
    // A work point's shift of the waiter's cloud a billion pixels off is held beside her; a piece
    // that names no point is left out.
    Row shift = Attr(kWaiterFile, "root/clouds", "shift_at", "cooler:1e9,-1e9");
    shift.needle = "root/clouds \"shift_at\" is \"1e9,-1e9\"; 128,-128 is used (-128..128)";
    shift.used = [] { EXPECT_EQ(OC50::TVec2(128.0f, -128.0f), CloudShiftAt("cooler")); };
    rows.push_back(shift);
    Row nameless = Attr(kWaiterFile, "root/clouds", "shift_at", "0,-32 ice_box01:0,-32");
    nameless.needle = "\"shift_at\" piece \"0,-32\" names no point; it is left out";
    nameless.used = [] {
        EXPECT_EQ(OC50::TVec2(0.0f, -32.0f), CloudShiftAt("ice_box01"));
        EXPECT_EQ(OC50::TVec2(0.0f, 0.0f), CloudShiftAt("0"));
    };
    rows.push_back(nameless);
    const std::string fx = endtable::Staged(kFx);
    const size_t from = fx.find("<fx_item_collect ");
    const size_t to = fx.find("/>", from);
    EXPECT_NE(std::string::npos, to);
    rows.push_back(endtable::Text("no element of the collected coin's flight", kFx,
                                  fx.substr(0, from) + fx.substr(to + 2),
                                  "config/fx_params.xml: effects <effects>: has no element \"fx_item_collect\"; "
                                  "TFXCollectItem goes without it"));
    for (const Row& row : CloudRows(customers))
        rows.push_back(row);
    for (const Row& row : SizeRows())
        rows.push_back(row);
    // Names no reader knows: a misspelt price key, task name and level attribute, a second order
    // of no item. Each is one line, and the only one of its row.
    const std::string costs = endtable::Staged(kItemCosts);
    const size_t soda = costs.find(" soda=");
    EXPECT_NE(std::string::npos, soda);
    Row price = endtable::Text("a misspelt price key", kItemCosts,
                               costs.substr(0, soda) + " sodaa=" + costs.substr(soda + 6),
                               "config/items_costs.xml: root <root sodaa=\"10\" icecream=\"12\"");
    price.needle = "sodaa=\"10\"";
    // A served soda pays nothing; the other prices hold.
    price.used = [] {
        EXPECT_EQ(0, GetItemCost(item::kSoda));
        EXPECT_EQ(12, GetItemCost(item::kIceCream));
    };
    rows.push_back(price);
    const std::string levels = endtable::Staged(kLevels);
    const size_t task = levels.find("customers_catered=\"4\"");
    EXPECT_NE(std::string::npos, task);
    std::string misspelt = levels;
    misspelt.replace(task, 17, "customers_catred");
    Row tasks = endtable::Text("a misspelt task name", kLevels, misspelt,
                               "levels/pack01.xml: levels/level1/tasks <tasks customers_catred=\"4\"/>: no attribute "
                               "`customers_catred` of <tasks>; it is left out");
    // The level's only task was the misspelt one: it has none.
    tasks.used = [] { EXPECT_TRUE(Tasks()->GetTasks().empty()); };
    rows.push_back(tasks);
    Row second = Attr(kLevels, guest, "order_2", "lemonade");
    second.needle = "order_1=\"fruit01\" time=\"40\" order_2=\"lemonade\"/>: \"order_2\" is \"lemonade\", which is no "
                    "item; the order is left out";
    // The guest comes for its known order alone.
    second.used = [] {
        ASSERT_FALSE(Line1().empty());
        EXPECT_EQ(std::vector<int32_t>{item::kFruit01}, Line1().begin()->second->GetOrders());
    };
    rows.push_back(second);
    Row unknown = Attr(kLevels, "levels/level1", "goall", "1");
    unknown.needle = "no attribute `goall` of <level1>; it is left out";
    unknown.used = [] { EXPECT_EQ(200, Tasks()->GetGoal()); };
    rows.push_back(unknown);
    // A chapter start.xml names that has no file: named by start.xml's reader, and the level is
    // played as ever (the scene itself ends at once, see the cut scene's tests).
    std::string starts = endtable::Staged(kStarts);
    const std::string salute = "<cutscene start=\"6\" chapter=\"2\"/>";
    const size_t at = starts.find(salute);
    EXPECT_NE(std::string::npos, at);
    starts.replace(at, salute.size(), "<cutscene start=\"6\" chapter=\"9\"/>");
    Row chapter = endtable::Text("a chapter of no file", kStarts, starts,
                                 "config/cutscenes/start.xml: root/cutscene[2] <cutscene start=\"6\" chapter=\"9\"/>: "
                                 "\"chapter\" 9 has no file config/cutscenes/chapter09.xml; the scene before level 6 "
                                 "has no pages");
    chapter.used = [] {
        EXPECT_EQ(9, TResourceManager::GetInstance()->GetCutSceneForLevel(6));
        EXPECT_EQ(1, TResourceManager::GetInstance()->GetCutSceneForLevel(1));
    };
    rows.push_back(chapter);
    // In the configuration files, read by parts and named at the level's end: a station's
    // attribute, a character's element, an effect's key.
    Row layer = endtable::Text("a misspelt attribute of a station", kSoda,
                              Edited(endtable::Staged(kSoda), {"lvl1"},
                                     [](TiXmlElement* element) {
                                         element->RemoveAttribute("layer");
                                         element->SetAttribute("layr", "640");
                                     }),
                              "config/world01/o_soda_st.xml: root/lvl1 <lvl1 position=\"272,640\"", kSodaLayer);
    layer.needle = "no attribute `layr` of <lvl1>; it is left out";
    rows.push_back(layer);
    Row clouds = endtable::Text("a misspelt element of the waiter", kWaiterFile,
                                Edited(endtable::Staged(kWaiterFile), {"clouds"},
                                       [](TiXmlElement* element) { element->SetValue("cloudz"); }),
                                "", kWaiterClouds);
    clouds.needle = "root/cloudz <cloudz ";
    clouds.line = "no element <cloudz> in <root>; it is left out";
    rows.push_back(clouds);
    Row stars = endtable::Text("a misspelt key of an effect", kFx,
                               Edited(endtable::Staged(kFx), {"positions"},
                                      [](TiXmlElement* element) {
                                          element->RemoveAttribute("max_star_amount");
                                          element->SetAttribute("max_star_amout", "3");
                                      }),
                               "effects/positions <positions ", kStarCount);
    stars.line = "no attribute `max_star_amout` of <positions>; it is left out";
    rows.push_back(stars);
    for (const Row& row : StationRows())
        rows.push_back(row);
    for (const Row& row : SweepRows())
        rows.push_back(row);
    // A number misspelt in a name that carries one, of a grade or kind the level does not reach:
    // named at the level's end, not taken for another grade or kind. The waiter walks at her
    // usual speed (no collection grade), and the level's guests come as ever.
    std::string waiter = endtable::Staged(kWaiterFile);
    const size_t upgrade = waiter.find(" speed_upg02=");
    EXPECT_NE(std::string::npos, upgrade);
    waiter.replace(upgrade, 12, " speed_upg022");
    Row grade = endtable::Text("a grade's misspelt number", kWaiterFile, waiter,
                               "root <root bbox=\"-30,-64;30,-64;30,64;-30,64\" hl_alpha=\"0\" shadow_offset=\"0,60\" "
                               "shadow_layer=\"-1\" speed=\"220\" speed_upg01=\"240\" speed_upg022=\"260\" "
                               "speed_upg03=\"290\" ...: no attribute `speed_upg022` of <root>; it is left out");
    grade.used = [] { EXPECT_EQ(220.0f, TAppLevelSession::Get()->GetCharacterHolder()->GetWaiter()->GetSpeed()); };
    rows.push_back(grade);
    Row kind = endtable::Text("a kind's misspelt number", kCustomers,
                              Edited(customers, {"customer05"},
                                     [](TiXmlElement* element) { element->SetValue("customer055"); }),
                              "root/customer055 <customer055 time_appear=\"0.5\" time_order=\"2\" time_pay=\"1\" "
                              "time_mood_up=\"1\" time_exit_happy=\"0.6\" time_exit_angry=\"0.6\" "
                              "time_disappear=\"0.5\" time_decrease_mood_...: no element <customer055> in <root>; "
                              "it is left out");
    kind.used = [] { EXPECT_EQ(3u, Line1().size()); };
    rows.push_back(kind);
    // Of the level file, as any level starts: level 1 is played as ever.
    std::string later = levels;
    for (const auto& [was, now] : {std::pair<std::string, std::string>{"<level7 ", "<level77 "},
                                   std::pair<std::string, std::string>{"</level7>", "</level77>"}}) {
        const size_t tag = later.find(was);
        EXPECT_NE(std::string::npos, tag) << was;
        if (tag != std::string::npos)
            later.replace(tag, was.size(), now);
    }
    Row level7 = endtable::Text("a later level's misspelt number", kLevels, later,
                                R"(levels/level77 <level77 goal="190" expert="230" max_bonus="10" level_time="170" )"
                                R"(waiter_tray_capacity="3" drink_places_amount="1" drinks_amount="2" )"
                                R"(fruits_amount01="2" fruits_a...: no element <level77> in <levels>; it is left out)");
    level7.used = [] { EXPECT_EQ(200, Tasks()->GetGoal()); };
    rows.push_back(level7);
    // Every row's value gives the row's only line.
    for (Row& row : rows)
        row.alone = row.extra != kNotAlone;
    // A grade the store sells that the level does not reach: no line.
    Row unreached = endtable::Text("a grade present but not reached", kWall,
                                   Edited(endtable::Staged(kWall), {},
                                          [](TiXmlElement* root) {
                                              TiXmlElement top(*root->FirstChildElement("lvl2"));
                                              top.SetValue("lvl4");
                                              root->InsertEndChild(top);
                                          }),
                                   "lvl4");
    unreached.named = false;
    rows.push_back(unreached);
    return rows;
}

// The text with `from` (which must be in it) replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Names no reader asks in the files every reader leaves to the document's sweep: the tutorial's
// hints (a condition and an action of no kind, a second panel), the world's scenery and walk
// points, a level whose guests' lines are misspelt, a start table's misspelt value. Each is one
// line with file, element and text, the row's only one.
std::vector<Row> SweepRows() {
    std::vector<Row> rows;
    const std::string hints = endtable::Staged(kHints);
    // The tree hint's start condition misspelt: named, and never met, so the tutorial does not
    // start (a condition of no kind was met at once: every station locked as play began).
    Row start = endtable::Text("a hint's condition of no kind", kHints,
                               Replaced(hints, R"(<station type="tree01" item="fruit01"/>)",
                                        R"(<statin type="tree01" item="fruit01"/>)"),
                               "config/hints/level01.xml: root/hint_tree/start_conditions/statin <statin type=\"tree01\" "
                               "item=\"fruit01\"/>: no element <statin> in <start_conditions>; it is left out",
                               kHintWaits);
    rows.push_back(start);
    rows.push_back(endtable::Text("a hint's finish condition of no kind", kHints,
                                  Replaced(hints, R"(<waiter item="fruit01"/>)", R"(<waitr item="fruit01"/>)"),
                                  "root/hint_tree/finish_conditions/waitr <waitr item=\"fruit01\"/>: no element "
                                  "<waitr> in <finish_conditions>; it is left out"));
    rows.push_back(endtable::Text("a hint's action of no kind", kHints,
                                  Replaced(hints, "<lock_all_objects/>", "<lock_all_object/>"),
                                  "root/hint_tree/start_actions/lock_all_object <lock_all_object/>: no element "
                                  "<lock_all_object> in <start_actions>; it is left out"));
    Row panel = endtable::Text(
        "a hint's second panel", kHints,
        Replaced(hints, "<start_conditions>\n      <station",
                 "<panel label=\"hint_level01_coin\" position=\"1,1\"/>\n    <start_conditions>\n      <station"),
        "config/hints/level01.xml: root/hint_tree/panel[1] is given more than once; the first counts, not "
        "root/hint_tree/panel[2] <panel label=\"hint_level01_coin\" position=\"1,1\"/>");
    panel.extra = kFirstPanel;
    rows.push_back(panel);
    // The world's scenery and walk points, swept as the level's result comes.
    rows.push_back(endtable::Text("a scenery's misspelt place", kScenery,
                                  Replaced(endtable::Staged(kScenery), R"(position="512,65")", R"(positon="512,65")"),
                                  "config/world01/environment.xml: root/sky <sky type=\"sprite\" "
                                  "texture=\"game/world01/sky\" positon=\"512,65\" layer=\"-40\"/>: no attribute "
                                  "`positon` of <sky>; it is left out"));
    rows.push_back(endtable::Text("the walk points' misspelt count", kPath,
                                  Replaced(endtable::Staged(kPath), "points_quantity=", "points_quantty="),
                                  "config/world01/path.xml: root <root points_quantty=\"29\">: no attribute "
                                  "`points_quantty` of <root>; it is left out"));
    // A level without guests: its one line misspelt. The guests' file, which no guest read, is
    // not named.
    std::string guestless = endtable::Staged(kLevels);
    const size_t line2 = guestless.find("<line2>");
    const size_t line2End = guestless.find("</line2>");
    EXPECT_NE(std::string::npos, line2End);
    guestless.erase(line2, line2End + 8 - line2);
    guestless = Replaced(Replaced(guestless, "<line1>", "<lin1>"), "</line1>", "</lin1>");
    Row guests = endtable::Text("a level without guests", kLevels, guestless,
                                "levels/pack01.xml: levels/level1/lin1 is no element of a level; it is left out");
    guests.absent = kCustomers;
    // Its goal, which no guest can pay, is named besides.
    guests.extra = kNotAlone;
    rows.push_back(guests);
    // The levels file empty or no XML: the level has no guests, and the guests' file is not named.
    for (const char* text : {"", "this is no XML"}) {
        Row unread = endtable::Text(std::string("a levels file holding \"") + text + "\"", kLevels, text, kCustomers);
        unread.named = false;
        unread.absent = kCustomers;
        unread.extra = kNotAlone;
        rows.push_back(unread);
    }
    // A start table's value misspelt: the entry's name, not also a chapter of no file; level 6 has
    // no scene, the others keep theirs.
    Row chaptre = endtable::Text("a start's misspelt chapter", kStarts,
                                 Replaced(endtable::Staged(kStarts), R"(<cutscene start="6" chapter="2"/>)",
                                          R"(<cutscene start="6" chaptre="2"/>)"),
                                 "config/cutscenes/start.xml: root/cutscene[2] <cutscene start=\"6\" "
                                 "chaptre=\"2\"/>: no attribute `chaptre` of <cutscene>; it is left out");
    chaptre.used = [] {
        EXPECT_EQ(0, TResourceManager::GetInstance()->GetCutSceneForLevel(6));
        EXPECT_EQ(1, TResourceManager::GetInstance()->GetCutSceneForLevel(1));
    };
    rows.push_back(chaptre);
    return rows;
}

// The engine's own description of the standing waiter, read as the game starts: her first frame a
// billion pixels wide (strtoll read 1: she was drawn one pixel wide) and her frames' time no number.
constexpr const char* kWaiter = "characters/mirra/stand01.xml";
// The tutorial's arrow, read as the first hint shows: one bad matrix for the whole run.
constexpr const char* kHintArrow = "surfaces/hint_arrow.xml";
std::string DamagedWaiter() {
    std::string text = endtable::Staged(kWaiter);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{R"(name="f1" x="0" y="0" w="96")",
                                                                       R"(name="f1" x="0" y="0" w="1e9")"},
                                   std::pair<std::string, std::string>{R"(frametime="100")", R"(frametime="nan")"},
                                   // Her second frame's matrix scaled a billion times, her third's
                                   // offset no number: each piece held, the line naming the text.
                                   std::pair<std::string, std::string>{R"(name="f2" x="96" y="0")",
                                                                       R"(name="f2" xform="1 0 0 1e9 0 0" x="96" y="0")"},
                                   std::pair<std::string, std::string>{R"(name="f3" )",
                                                                       R"(name="f3" xform="1 0 0 1 abc 0" )"}}) {
        const size_t at = text.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    return text;
}

// The sound list with a volume and a delay of no sense, an effect whose file is gone and one file
// given twice.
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
    // The coin given again, muted, last: the first entry counts.
    set("</sounds>", R"(<sound filename="audio/sfx/coin.ogg" max_refs="3" volume="0" delay="0"/></sounds>)");
    return text;
}

// The table's play of a row's level: shown again over the files read again, played on the test's
// clock for kPlaySeconds and ended by its own time, not the grace.
endtable::TableHooks LevelHooks(const std::vector<Row>& rows, const size_t& played) {
    endtable::TableHooks hooks;
    hooks.endLevel = [] { TLevelSession::DestroyInstance(); };
    hooks.show = [] { LevelWindow()->SendGameMessage("show"); };
    hooks.atStartPanel = [] { return LevelWindow()->GetState() == TGame::kStartPanel; };
    hooks.play = [] {
        LevelWindow()->SendGameMessage("gameplay");
        TAppLevelSession::Get()->GetTaskHolder()->SetTimeLeft(kPlaySeconds);
        return double(kPlaySeconds);
    };
    hooks.step = [](const Row&, int) {};
    hooks.atResult = [&rows, &played] {
        if (LevelWindow()->GetState() != TGame::kFinishPanel)
            return false;
        EXPECT_LT(TAppLevelSession::Get()->GetPlayTime(), kPlaySeconds + kLevelEndGraceSeconds)
            << rows[std::min(played, rows.size() - 1)].what;
        return true;
    };
    hooks.holding = [] { return std::to_string(TAppLevelSession::Get()->GetPlayTime()) + " s played"; };
    hooks.checkGrace = true;
    return hooks;
}

// The table played a row a level, each frame a step of the test's clock.
void AddTableSteps(Probe& probe, endtable::TableRun& table, size_t& played) {
    probe.steps.push_back([&table, &played] {
        gNow += endtable::TableRun::kFrameMs;
        const bool done = LevelWindow() && table.Step();
        played = table.Played();
        return done;
    });
}

class DataLinesTest : public GameRun {
protected:
    void TearDown() override {
        endtable::WarningWatch::Stop();
        gLog = nullptr;
        qzos::SetMonotonicSource({});
        OC50::SetDisplayBackend("gl");
        GameRun::TearDown();
    }
};

TEST_F(DataLinesTest, EachDamagedValueOfTheSamplesFilesIsNamedOnceWithItsFileElementAndText) {
    const std::string assets = UseOwnAssets({});
    std::string customers = endtable::Staged(kCustomers);
    customers = endtable::RowText(endtable::Attr(kCustomers, "root/customer01", "mood_initial", "2"), customers);
    customers =
        endtable::RowText(endtable::Attr(kCustomers, "root/customer01", "time_decrease_mood_point", "1"), customers);
    std::map<std::string, std::string> bases = {
        {kLevels, endtable::Staged(kLevels)},
        {kFx, endtable::Staged(kFx)},
        {kCustomers, customers},
        {"config/game_ui/panel_status.xml", endtable::Staged("config/game_ui/panel_status.xml")},
        {kItemCosts, endtable::Staged(kItemCosts)},
        {kStarts, endtable::Staged(kStarts)},
        {kSoda, endtable::Staged(kSoda)},
        {kWaiterFile, endtable::Staged(kWaiterFile)},
        {kTree, endtable::Staged(kTree)},
        {kEngine, endtable::Staged(kEngine)},
        {kIceBox, endtable::Staged(kIceBox)},
        {kWall, endtable::Staged(kWall)},
        {"config/world01/seagulls.xml", endtable::Staged("config/world01/seagulls.xml")},
        {kHints, endtable::Staged(kHints)},
        {kScenery, endtable::Staged(kScenery)},
        {kPath, endtable::Staged(kPath)},
    };
    gLog = [this] { return Log(); };
    WriteOwnAsset(assets, kCustomers, customers);
    WriteOwnAsset(assets, "config/sounds.xml", DamagedSounds());
    RemoveOwnAsset(assets, "audio/sfx/customer_menu_down.ogg");
    WriteOwnAsset(assets, kWaiter, DamagedWaiter());
    WriteOwnAsset(assets, kHintArrow,
                  endtable::Replaced(endtable::Staged(kHintArrow), R"(name="f1" x="0" y="0")",
                                     R"(name="f1" xform="1 0 0 1 1e9 x" x="0" y="0")"));
    // The sound of a level's time running out, cut inside its headers: it does not decode.
    WriteOwnAsset(assets, kCutSound, endtable::Staged(kCutSound).substr(0, 200));
    const std::vector<Row> rows = Rows(customers);

    OC50::SetDisplayBackend("null");
    Probe probe;
    AddLevelSteps(probe, 1, true);
    // The values the sound list's effects use; the cut sound played once before the rows, so its
    // line is no row's.
    float coinVolume = -1.0f;
    float appearVolume = -1.0f;
    float flyDelay = -1.0f;
    AddStep(probe, [&coinVolume, &appearVolume, &flyDelay] {
        gNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gNow.load(); });
        const TSoundPlayer* sounds = TSoundPlayer::GetInstance();
        coinVolume = sounds->GetSound("audio/sfx/coin.ogg")->GetVolume();
        appearVolume = sounds->GetSound("audio/sfx/customer_appear.ogg")->GetVolume();
        flyDelay = sounds->GetSound("audio/sfx/item_fly.ogg")->GetDelay();
        PlayGameSound(kCutSound);
    });
    size_t played = 0;
    endtable::TableHooks hooks = LevelHooks(rows, played);
    hooks.step = [](const Row& row, int frame) {
        TEffectHolder* effects = TAppLevelSession::Get()->GetEffectHolder();
        // The task's banner twice a level; a coin collected.
        if (frame == 1 || frame == 30)
            effects->AddTaskCompletedFx(OC50::TVec2(512.0f, 384.0f), TLevelTask(3, 4, 4, true));
        if (frame == 1)
            effects->AddItemCollectFx(TItem::kCoinGold, 0, OC50::TVec2(330.0f, 330.0f), 0.0f);
        // From the farthest place a file may give: over 2,000 pixels from the money.
        if (frame == 1 && row.extra == kFarCoin)
            effects->AddItemCollectFx(TItem::kCoinGold, 0, OC50::TVec2(-1024.0f, -768.0f), 0.0f);
        // Two seconds in, the tutorial still waits for a condition of no kind.
        if (frame == 20 && row.extra == kHintWaits) {
            const THintHolder* hints = TAppLevelSession::Get()->GetHints();
            ASSERT_TRUE(hints) << row.what;
            EXPECT_TRUE(!hints->GetCurrent() || hints->GetCurrent()->GetState() == THintScript::kWaiting) << row.what;
        }
        // Once the tutorial runs, the tree's hint has its first panel.
        if (frame == 2 && row.extra == kFirstPanel) {
            const THintHolder* hints = TAppLevelSession::Get()->GetHints();
            const THintScript* tree = hints ? hints->GetCurrent() : nullptr;
            ASSERT_TRUE(tree && tree->GetPanel()) << row.what;
            EXPECT_EQ(OC50::TVec2(368.0f, 95.0f), tree->GetPanel()->GetPosition()) << row.what;
        }
        if (frame != 1)
            return;
        // What a misspelt name leaves: the reader's own value where the file meant another.
        if (row.extra == kSodaLayer) {
            int found = 0;
            for (const auto& object : TAppLevelSession::Get()->GetStationHolder()->GetObjects())
                if (auto* station = dynamic_cast<TStation*>(object.get());
                    station && station->GetControlPoint() == OC50::TString("soda")) {
                    EXPECT_EQ(0, station->GetLayer()) << row.what;
                    ++found;
                }
            EXPECT_EQ(1, found) << row.what;
        }
        if (row.extra == kWaiterClouds) {
            TWaiter* waiter = TAppLevelSession::Get()->GetCharacterHolder()->GetWaiter();
            ASSERT_TRUE(waiter && waiter->GetCloud(0)) << row.what;
            const OC50::TMat3& m = waiter->GetCloud(0)->GetDrawSpec().matrix;
            EXPECT_EQ(0.0f, m[2].x) << row.what;
            EXPECT_EQ(0.0f, m[2].y) << row.what;
        }
        if (row.extra == kStarCount) {
            // No stars: the count the file meant is not read.
            const size_t before = effects->GetEffects().size();
            effects->AddStarProduceFx(3, OC50::TVec2(300.0f, 400.0f), 0);
            EXPECT_EQ(before, effects->GetEffects().size()) << row.what;
        }
    };
    endtable::TableRun table(rows, bases, assets, hooks);
    AddTableSteps(probe, table, played);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(rows.size(), table.Played());

    // The sound list's faults once each, at start-up, whatever the levels played since; no level
    // needed the grace.
    const std::string log = Log();
    for (const char* named :
         {"config/sounds.xml: sounds/sound[filename=\"audio/sfx/customer_appear.ogg\"] \"volume\" is \"nan\"; 0 is used",
          "config/sounds.xml: sounds/sound[filename=\"audio/sfx/item_fly.ogg\"] \"delay\" is \"1e30\"; 10 is used",
          "config/sounds.xml: sounds/sound[filename=\"audio/sfx/customer_menu_down.ogg\"] <sound filename=\"audio/sfx/customer_menu_down.ogg\" max_refs=\"2\" "
          "volume=\"0.8\" delay=\"0\"/>: no sound file \"audio/sfx/customer_menu_down.ogg\"; the effect is silent",
          "config/sounds.xml: sounds/sound[59] <sound filename=\"audio/sfx/coin.ogg\" max_refs=\"3\" volume=\"0\" "
          "delay=\"0\"/>: \"audio/sfx/coin.ogg\" is given before; the first counts"}) {
        EXPECT_EQ(1u, LogProblemsNaming(log, {named}).size()) << named;
    }
    // Those four and the cut sound's are the sound list's only lines; the values the effects use.
    EXPECT_EQ(5u, LinesHolding(log, {"Warning: config/sounds.xml"})) << log;
    EXPECT_EQ(0.8f, coinVolume) << "the first coin counts, not the muted one";
    EXPECT_EQ(0.0f, appearVolume);
    EXPECT_EQ(float(kMaxSoundDelay), flyDelay);
    // The waiter's description: each damaged value held and named once, however many levels
    // showed her; she stands 384 pixels wide (her page), not one.
    EXPECT_EQ(1u, LinesHolding(log, {"Warning: characters/mirra/stand01.xml: sequence/framelist/frame[name=\"f1\"] \"w\" is \"1e9\"; "
                                     "384 is used (0..384)"}))
        << log;
    EXPECT_EQ(1u, LinesHolding(log, {"Warning: characters/mirra/stand01.xml: sequence/timeline \"frametime\" is \"nan\"; 0 "
                                     "is used (0..60000)"}))
        << log;
    EXPECT_EQ(1u, LinesHolding(log, {"Warning: characters/mirra/stand01.xml: sequence/framelist/frame[name=\"f2\"] \"xform\" "
                                     "is \"1 0 0 1e9 0 0\"; 1000 is used (-1000..1000)"}))
        << log;
    EXPECT_EQ(1u, LinesHolding(log, {"Warning: characters/mirra/stand01.xml: sequence/framelist/frame[name=\"f3\"] \"xform\" "
                                     "is \"1 0 0 1 abc 0\"; 0 is used (-16384..16384)"}))
        << log;
    EXPECT_EQ(4u, LinesHolding(log, {"Warning: ", kWaiter})) << log;
    EXPECT_EQ(1u, LinesHolding(log, {"Warning: surfaces/hint_arrow.xml: sequence/framelist/frame[name=\"f1\"] \"xform\" "
                                     "is \"1 0 0 1 1e9 x\"; 16384 is used (-16384..16384)"}))
        << log;
    EXPECT_EQ(1u, LinesHolding(log, {"Warning: ", kHintArrow})) << log;
    // The cut sound: read once and named once with its element at its first play, not at every
    // level's end.
    EXPECT_EQ(1u, LinesHolding(log, {"TSound Loader: No valid sound file found: ", kCutSound})) << log;
    EXPECT_EQ(1u, LinesHolding(log, {"Warning: config/sounds.xml: sounds/sound[filename=\"audio/sfx/time_is_up.ogg\"] <sound filename=\"audio/sfx/time_is_up.ogg\"",
                                     "sound file \"audio/sfx/time_is_up.ogg\" does not decode; the effect is silent"}))
        << log;
    EXPECT_EQ(std::string::npos, log.find("past its time")) << "a level needed the grace";
}

// The first level of worlds 2 and 3 reads its world's walk points, scenery, boats and flight, each
// file with a name misspelt as an edit of it would (a count, a place, a speed range, the flight's
// speed): named once as the level's result comes, with the file, the element and its text, the
// row's only line, and the level plays with what its reader does without the name.
std::vector<Row> WorldRows(int level) {
    std::vector<Row> rows;
    const std::string world = level <= 40 ? "config/world02/" : "config/world03/";
    const std::string path = world + "path.xml";
    Row points = endtable::Text("the walk points' misspelt count", path,
                                Replaced(endtable::Staged(path), "points_quantity=", "points_quantty="),
                                path + ": root <root points_quantty=\"29\">: no attribute `points_quantty` of <root>; "
                                       "it is left out");
    // The points the file lists.
    points.used = [] { EXPECT_EQ(29, TAppLevelSession::Get()->GetPathGraph()->GetPointCount()); };
    rows.push_back(points);
    if (level <= 40) {
        const std::string scenery = world + "environment.xml";
        Row sky = endtable::Text("the scenery's misspelt place", scenery,
                                 Replaced(endtable::Staged(scenery), R"(position="512,65")", R"(positon="512,65")"),
                                 scenery + ": root/sky <sky type=\"sprite\" texture=\"game/world02/sky\" "
                                           "positon=\"512,65\" layer=\"-40\"/>: no attribute `positon` of <sky>; it is "
                                           "left out");
        // The sky at the scenery's corner.
        sky.used = [] {
            TGraphics* graphics = TAppLevelSession::Get()->GetWorldEnvironment()->GetGraphics();
            TSpriteSystemElement* element = graphics ? graphics->FindElement(OC50::TString("sky")) : nullptr;
            ASSERT_TRUE(element && element->GetSprite());
            const OC50::TMat3& m = element->GetSprite()->GetDrawSpec().matrix;
            EXPECT_EQ(OC50::TVec2(0.0f, 0.0f), OC50::TVec2(m[2].x, m[2].y));
        };
        rows.push_back(sky);
        const std::string ships = world + "ships.xml";
        Row speed = endtable::Text("a boat's misspelt speed range", ships,
                                   Replaced(endtable::Staged(ships), R"(speed_range="20,40")", R"(sped_range="20,40")"),
                                   ships + ": ships/ship01 <ship01 layer=\"-32\" sped_range=\"20,40\" "
                                           "appear_time_range=\"10,20\" start_position=\"-110,180\" "
                                           "end_position=\"1134,180\">: no attribute `sped_range` of <ship01>; it is "
                                           "left out");
        // The sailboat stands at its end; the fishing boat keeps its range.
        speed.used = [] {
            const TShipHolder* holder = TAppLevelSession::Get()->GetWorldEnvironment()->GetShipHolder();
            ASSERT_TRUE(holder);
            ASSERT_EQ(2u, holder->GetObjects().size());
            EXPECT_EQ(0.0f, holder->GetObjects()[0]->GetSpeed());
            EXPECT_GE(holder->GetObjects()[1]->GetSpeed(), 50.0f);
        };
        rows.push_back(speed);
    } else {
        // The wall at its best (the levels file's base), so the flight takes its one upgraded setting.
        const std::string background = world + "background.xml";
        Row flight = endtable::Text(
            "the flight's misspelt speed", background,
            Replaced(endtable::Staged(background), R"(flight_altitude="-32" flight_speed="-40")",
                     R"(flight_altitude="-32" flight_sped="-40")"),
            background + ": root/settings_upgraded/settings01 <settings01 time_takeoff=\"3\" time_landing=\"5\" "
                         "flight_altitude=\"-32\" flight_sped=\"-40\" shake_amplitude=\"3\" shake_period=\"4\"/>: no "
                         "attribute `flight_sped` of <settings01>; it is left out");
        // The clouds do not scroll while the bar takes off; it still rises to its height.
        flight.used = [] {
            const TFlyingScenery* flying = TAppLevelSession::Get()->GetWorldEnvironment()->GetFlyingScenery();
            ASSERT_TRUE(flying && flying->GetGraphics());
            EXPECT_EQ(TFlyingScenery::kTakeOff, flying->GetState());
            TSpriteSystemElement* clouds = flying->GetGraphics()->FindElement(OC50::TString("clouds"));
            ASSERT_TRUE(clouds && clouds->GetSprite());
            EXPECT_EQ(OC50::TVec2(0.0f, 0.0f), static_cast<const TCustomSprite&>(*clouds->GetSprite()).GetCustomVector());
        };
        rows.push_back(flight);
    }
    for (Row& row : rows)
        row.alone = true;
    return rows;
}

class DataLinesWorldTest : public DataLinesTest, public testing::WithParamInterface<int> {};

TEST_P(DataLinesWorldTest, AWorldsMisspeltNameIsNamedOnceAtItsOwnLevel) {
    const int level = GetParam();
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, kLevels, Edited(endtable::Staged(kLevels), {"level41"},
                                          [](TiXmlElement* element) { element->SetAttribute("wall", "2"); }));
    const std::vector<Row> rows = WorldRows(level);
    std::map<std::string, std::string> bases;
    for (const Row& row : rows)
        bases[row.file] = endtable::Staged(row.file);
    gLog = [this] { return Log(); };

    OC50::SetDisplayBackend("null");
    Probe probe;
    AddLevelSteps(probe, level);
    AddStep(probe, [] {
        gNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gNow.load(); });
    });
    size_t played = 0;
    endtable::TableRun table(rows, bases, assets, LevelHooks(rows, played));
    AddTableSteps(probe, table, played);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(rows.size(), table.Played());
    EXPECT_EQ(std::string::npos, Log().find("past its time")) << "a level needed the grace";
}

INSTANTIATE_TEST_SUITE_P(Worlds, DataLinesWorldTest, testing::Values(21, 41));

} // namespace datalinestest
