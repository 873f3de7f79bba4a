// The meta map in the running game, each time swapped in through the loader with the progress
// stored first: the world, levels, selection, photos, arrows and progress of the sample's
// profiles (and of stored highest levels out of range); the looks and fonts the level buttons
// get by result and tasks, the order the photos and buttons are made in, and the Lua texts of
// one photo and one button byte for byte; the start button's road with fixture start tables;
// the cheat keys with cheat mode on and off; a description without places, named children or
// style globals; and the sample's world 1 as drawn on OpenGL.
#include "core/foundation/file_map.h"
#include "core/shell/TPrefsDB.h"
#include "core/windows/TButton.h"
#include "core/windows/TImage.h"
#include "core/render/TTextGraphic.h"
#include "core/windows/TScreen.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowHandle.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "game/GameRun.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"
#include "game/screens/map/TMetaMap.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace metamaptest {

using namespace qzgametest;

class MetaMapTest : public GameRun {};

// The meta map wherever it is in the tree.
TMetaMap* Map() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    OC50::TWindow* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? dynamic_cast<TMetaMap*>(root->FindChild("metamap", -1)) : nullptr;
}

// Values of the installation (the tests play without a profile), as the progress accessors
// read them.
void StoreValue(const std::string& key, int value) {
    OC50::TPrefsDB* prefs = TPlayerSettings::GetInstance()->GetPrefsDB();
    prefs->SetInt(key.c_str(), value, prefs->GetCurrentUser(), false);
}

struct LevelState {
    int level;
    int result;
    bool tasks;
};

struct Progress {
    int highest;
    std::vector<LevelState> levels;
    bool world3Finished = false;
};

// Every level's result and tasks and every world's finish cleared, then the progress.
void StoreProgress(const Progress& progress) {
    for (int level = 1; level <= kLevelCount; ++level) {
        StoreValue("level" + std::to_string(level) + "_result", 0);
        StoreValue("level" + std::to_string(level) + "_tasks", 0);
    }
    for (int world = 1; world <= 3; ++world)
        StoreValue("world" + std::to_string(world) + "_finished", 0);
    StoreValue("max_level_number", progress.highest);
    for (const LevelState& state : progress.levels) {
        StoreValue("level" + std::to_string(state.level) + "_result", state.result);
        StoreValue("level" + std::to_string(state.level) + "_tasks", state.tasks ? 1 : 0);
    }
    if (progress.world3Finished)
        StoreValue("world3_finished", 1);
}

void AddMenuWait(Probe& probe) {
    probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
}

// The meta map swapped in through the loader (`before` runs first), then the new map's first
// frame.
void AddMapLoad(Probe& probe, std::function<void()> before = [] {}) {
    auto old = std::make_shared<OC50::TWindowHandle>();
    probe.steps.push_back([before, old] {
        old->Set(Map());
        before();
        LuaDo("SetGamePart(4); SwapToModal('scripts/loader.lua');");
        return true;
    });
    probe.steps.push_back([old] { return !old->Get() && Map() != nullptr && TopModalChild("metamap") != nullptr; });
}

// "1-16", "21", "1 3-4", "none".
std::string Ranges(const std::vector<int>& numbers) {
    std::string out;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        out += (out.empty() ? "" : " ") + std::to_string(numbers[i]) +
               (j > i ? "-" + std::to_string(numbers[j]) : std::string());
        i = j + 1;
    }
    return out.empty() ? "none" : out;
}

bool Visible(const OC50::TWindow* window) { return window && (window->GetFlags() & OC50::TWindow::kVisible) != 0; }

// The world the map shows, as the player sees it: the worlds whose level buttons are visible.
std::string ShownWorld(const TMetaMap* map) {
    std::string shown;
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 20; ++i)
            if (Visible(map->GetLevelButton(w, i))) {
                shown += (shown.empty() ? "" : "+") + std::to_string(w + 1);
                break;
            }
    return shown.empty() ? "none" : shown;
}

// What the player sees of the map: the world, the levels that can be clicked, the selected
// level and the toggled button, the photos shown, the arrows, the progress, the level's label
// and the world's name.
std::string MapState() {
    const TMetaMap* map = Map();
    if (!map)
        return "no map";
    std::vector<int> enabled, toggled;
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 20; ++i)
            if (const OC50::TButton* button = map->GetLevelButton(w, i)) {
                if (button->IsEnabledAndVisible())
                    enabled.push_back(w * 20 + i + 1);
                if (button->GetToggleState())
                    toggled.push_back(w * 20 + i + 1);
            }
    std::string photos;
    for (int w = 0; w < 3; ++w)
        for (int p = 0; p < 5; ++p)
            if (Visible(map->GetPhoto(w, p)))
                photos += (photos.empty() ? "" : " ") + std::to_string(w + 1) + "-" + std::to_string(p + 1);
    return "world " + ShownWorld(map) + " | levels " + Ranges(enabled) + " | selected " +
           std::to_string(GetLevelNumber()) + " on " + Ranges(toggled) + " | photos " +
           (photos.empty() ? "none" : photos) + " | previous " +
           (Visible(map->FindChild("btn_previous_location", -1)) ? "yes" : "no") + ", next " +
           (Visible(map->FindChild("btn_next_location", -1)) ? "yes" : "no") + " | " + LuaEval("GetLabel('progress')") +
           " | " + LuaEval("GetLabel('levelnumber')") + " | " + LuaEval("GetLabel('location_name')");
}

// A state as MapState tells it, the selected level being the toggled one, with the sample's
// strings.
std::string Shown(int world, const char* levels, int selected, const char* photos, bool previous, bool next,
                  int percent) {
    static const char* const kWorldNames[] = {"", "Palm Beach", "Coral Cove", "Sunset Reef"};
    const std::string level = std::to_string(selected);
    return "world " + std::to_string(world) + " | levels " + levels + " | selected " + level + " on " + level +
           " | photos " + photos + " | previous " + (previous ? "yes" : "no") + ", next " + (next ? "yes" : "no") +
           " | " + std::to_string(percent) + " % | Level " + level + " | " + kWorldNames[world];
}

struct ProfileRow {
    Progress progress;
    std::string expected;
    // Lua run on the map afterwards, each with the state it leads to.
    std::vector<std::pair<std::string, std::string>> then;
};

TEST_F(MetaMapTest, EachProfileShowsTheWorldOfItsHighestLevelItsLevelsPhotosArrowsAndProgress) {
    const std::string fresh = Shown(1, "1", 1, "none", false, false, 0);
    const std::string world1 = Shown(1, "1-20", 20, "1-1 1-2 1-3 1-4 1-5", false, true, 33);
    const std::string world2 = Shown(2, "21", 21, "none", true, false, 33);
    const std::string world3 = Shown(3, "41-60", 60, "3-1 3-2 3-3 3-4 3-5", true, false, 98);
    const std::string done = Shown(3, "41-60", 60, "3-1 3-2 3-3 3-4 3-5", true, false, 100);
    const std::vector<ProfileRow> rows = {
        {{1, {}},
         fresh,
         {{"SelectLevel() SelectLevel(1e10) SelectLevel(0) SelectLevel(-3) SelectLevel(61)", fresh},
          {"SelectNextWorld() SelectPreviousWorld()", fresh}}},
        {{9, {{1, 1, true}, {2, 2, false}}},
         Shown(1, "1-9", 9, "1-1 1-2", false, false, 13),
         {{"SelectLevel(2)", Shown(1, "1-9", 2, "1-1 1-2", false, false, 13)}}},
        {{16, {}}, Shown(1, "1-16", 16, "1-1 1-2 1-3", false, false, 25), {}},
        {{21, {}},
         world2,
         {{"SelectPreviousWorld()", world1}, {"SelectPreviousWorld()", world1}, {"SelectNextWorld()", world2}}},
        {{60, {}}, world3, {{"SelectNextWorld()", world3}}},
        {{60, {}, true}, done, {}},
        {{61, {{60, 2, true}}, true}, done, {}},
        // Stored highest levels out of range: held to 1..61.
        {{0, {}}, fresh, {}},
        {{-5, {}}, fresh, {}},
        {{INT_MAX, {}}, done, {}},
    };
    Probe probe;
    AddMenuWait(probe);
    std::vector<std::string> seen;
    for (const ProfileRow& row : rows) {
        AddMapLoad(probe, [&row] { StoreProgress(row.progress); });
        AddStep(probe, [&seen, &row] {
            seen.push_back(MapState());
            for (const auto& [lua, expected] : row.then) {
                LuaDo(lua);
                seen.push_back(MapState());
            }
        });
    }
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> expected;
    for (const ProfileRow& row : rows) {
        expected.push_back(row.expected);
        for (const auto& [lua, state] : row.then)
            expected.push_back(state);
    }
    EXPECT_EQ(expected, seen);
    EXPECT_NE(std::string::npos, Log().find("Warning: TMetaMap: SelectLevel(2147483647) names no level; ignored"));
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

// What the map's Lua texts make, heard by wrappers of the dialog functions: each level button's
// look and font by the names of the description's globals, each photo's name, in the order they
// are made; and the whole text of the button of level 7 and the photo 3 (the debug library
// opened for the test tells a chunk's text).
constexpr const char* kHearMadeWindows =
    "gMade = {} gTexts = {} "
    "local looks = { 'MetaMapLevelButtonGraphics', 'MetaMapLevelTasksButtonGraphics', "
    "  'MetaMapLevelExpertButtonGraphics', 'MetaMapLevelExpertTasksButtonGraphics', 'MetaMapLevelNormalFont', "
    "  'MetaMapLevelExpertFont', 'MetaMapLevelButtonFont', 'MetaMapLevelDisabledFont' } "
    "local function NameOf( value ) "
    "  for _, name in ipairs( looks ) do if value ~= nil and _G[name] == value then return name end end "
    "  return tostring( value ) "
    "end "
    "local button, bitmap, make = Button, Bitmap, MakeDialog "
    "Button = function( t ) "
    "  if type( t.name ) == 'string' and t.name:find( '^lvl_btn_' ) then "
    "    gMade[#gMade + 1] = t.name .. ' ' .. NameOf( t.graphics ) .. ' ' .. NameOf( t.font ) "
    "  end "
    "  return button( t ) "
    "end "
    "Bitmap = function( t ) "
    "  if type( t.name ) == 'string' and t.name:find( '^photo_' ) then gMade[#gMade + 1] = t.name end "
    "  return bitmap( t ) "
    "end "
    "MakeDialog = function( t ) "
    "  local source = debug.getinfo( 2, 'S' ).source "
    "  if source:find( \"name='lvl_btn_7'\", 1, true ) or source:find( \"name='photo_03'\", 1, true ) then "
    "    gTexts[#gTexts + 1] = source "
    "  end "
    "  return make( t ) "
    "end";

void OpenDebugLibrary() {
    lua_State* L = OC50::TWindowManager::Instance()->GetScript()->GetOwnState();
    lua_pushcfunction(L, luaopen_debug);
    lua_pushstring(L, LUA_DBLIBNAME);
    lua_call(L, 1, 0);
}

TEST_F(MetaMapTest, TheButtonsLooksFollowResultAndTasksAndTheTextsAreMadeByteForByte) {
    // Results 3 and -1 are no results; tasks without a result change nothing.
    const Progress progress = {12,
                               {{1, 1, true},
                                {2, 1, false},
                                {3, 2, true},
                                {4, 2, false},
                                {5, 3, false},
                                {6, -1, true},
                                {7, 1, true},
                                {9, 0, true}}};
    Probe probe;
    AddMenuWait(probe);
    AddStep(probe, [] {
        OpenDebugLibrary();
        LuaDo(kHearMadeWindows);
    });
    AddMapLoad(probe, [&] { StoreProgress(progress); });
    std::vector<std::string> made, texts, drawn;
    std::string groups;
    AddStep(probe, [&] {
        const int count = std::stoi(LuaEval("#gMade"));
        for (int i = 1; i <= count; ++i)
            made.push_back(LuaEval("gMade[" + std::to_string(i) + "]"));
        const int textCount = std::stoi(LuaEval("#gTexts"));
        for (int i = 1; i <= textCount; ++i)
            texts.push_back(LuaEval("gTexts[" + std::to_string(i) + "]"));
        for (int w = 0; w < 3; ++w)
            for (int i = 0; i < 20; ++i) {
                const OC50::TButton* button = Map()->GetLevelButton(w, i);
                if (button && (button->GetFlags() & OC50::TWindow::kBeginGroup))
                    groups += " " + std::to_string(w * 20 + i + 1);
            }
        for (const int level : {7, 12, 13}) {
            const OC50::TButton* button = Map()->GetLevelButton(0, level - 1);
            const auto* label = dynamic_cast<OC50::TText*>(button->FindChild("label", -1));
            const auto* image = dynamic_cast<OC50::TImage*>(button->FindChild("image0", -1));
            const OC50::TColor colour = label && label->GetTextGraphic() ? label->GetTextGraphic()->GetColor()
                                                                         : OC50::TColor(0, 0, 0, 0);
            char text[128];
            std::snprintf(text, sizeof text, "%d: '%s' in %d,%d,%d, drawn at %.2f, %s", level,
                          label ? DrawnText(label->GetTextGraphic()).c_str() : "<none>", int(colour.r * 255 + 0.5f),
                          int(colour.g * 255 + 0.5f), int(colour.b * 255 + 0.5f), image ? image->GetColor().r : -1.0f,
                          button->IsEnabledAndVisible() ? "clickable" : "locked");
            drawn.push_back(text);
        }
    });
    EXPECT_EQ(0, Run(probe));

    std::vector<std::string> expected;
    for (int photo = 1; photo <= 15; ++photo)
        expected.push_back((photo < 10 ? "photo_0" : "photo_") + std::to_string(photo));
    const std::vector<std::pair<int, std::string>> looks = {
        {1, "MetaMapLevelTasksButtonGraphics MetaMapLevelNormalFont"},
        {2, "MetaMapLevelButtonGraphics MetaMapLevelNormalFont"},
        {3, "MetaMapLevelExpertTasksButtonGraphics MetaMapLevelExpertFont"},
        {4, "MetaMapLevelExpertButtonGraphics MetaMapLevelExpertFont"},
        {7, "MetaMapLevelTasksButtonGraphics MetaMapLevelNormalFont"},
        {12, "MetaMapLevelButtonGraphics MetaMapLevelButtonFont"},
    };
    for (int level = 60; level >= 1; --level) {
        std::string look = "MetaMapLevelButtonGraphics MetaMapLevelDisabledFont";
        for (const auto& [at, text] : looks)
            if (at == level)
                look = text;
        expected.push_back("lvl_btn_" + std::to_string(level) + " " + look);
    }
    EXPECT_EQ(expected, made);
    EXPECT_EQ(" 60", groups);
    // The sample's places: level 7 is the second row's fourth from the left, photo 3 the third
    // along the foot.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "MakeDialog{  \n    Bitmap{  \n          name='photo_03',x=442,y=530,          "
                         "image='metamap/photo_01_03',          }; \n} \n",
                         "MakeDialog{  \nSetStyle(MetaMapLevelButtonStyle),    Button{  \n          "
                         "name='lvl_btn_7',x=630,y=236,type=kRadio,graphics=MetaMapLevelTasksButtonGraphics,"
                         "font=MetaMapLevelNormalFont,          label='#'..'7',          command= function() "
                         "SelectLevel(7); end,           Text{ name='label', x=0, y=0, w=64, h=64, "
                         "font=MetaMapLevelNormalFont, label='7' }          }; \n} \n"}));
    // As drawn: the number in the look's font, a locked level's pill greyed (its colours times
    // 0.60).
    EXPECT_EQ(drawn, (std::vector<std::string>{
                         "7: '7' in 51,31,13, drawn at 1.00, clickable",
                         "12: '12' in 31,51,89, drawn at 1.00, clickable",
                         "13: '13' in 230,230,219, drawn at 0.60, locked",
                     }));
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

// Screens are recorded in "gRan", not opened.
void RecordScreens() {
    LuaDo("gRan = {} "
          "SwapToModal = function(f) table.insert(gRan, 'Swap ' .. f) end "
          "SetGamePart = function(p) table.insert(gRan, 'Part ' .. tostring(p)) end");
}

std::string Ran() {
    const std::string ran = LuaEval("table.concat(gRan, '; ')");
    LuaDo("gRan = {}");
    return ran;
}

// Start tables of the fixture: cut scenes before levels 1 and 22, mini-games before levels 1
// (so a won level 1 leads there) and 30.
// A player who reached level 60 sees each world's twenty buttons, going back world by world,
// each with its number in a text over its look (the label the map's script gives each level
// button the window makes); the other worlds' buttons are hidden.
TEST_F(MetaMapTest, EachWorldShowsItsTwentyButtonsWithTheirNumbers) {
    Probe probe;
    AddMenuWait(probe);
    AddMapLoad(probe, [] { StoreProgress({60, {{1, 2, true}, {22, 1, false}, {59, 2, false}}}); });
    std::vector<std::string> seen;
    for (const char* move : {"", "SelectPreviousWorld()", "SelectPreviousWorld()"})
        AddStep(probe, [&seen, move] {
            LuaDo(move);
            const TMetaMap* map = Map();
            ASSERT_NE(map, nullptr);
            std::string numbers;
            for (int w = 0; w < 3; ++w)
                for (int i = 0; i < 20; ++i) {
                    OC50::TButton* button = map->GetLevelButton(w, i);
                    if (!Visible(button))
                        continue;
                    auto* label = dynamic_cast<OC50::TText*>(button->FindChild("label", -1));
                    numbers += (numbers.empty() ? "" : " ") +
                               (label && Visible(label) ? std::string(label->GetText().CStr()) : std::string("?"));
                }
            seen.push_back("world " + ShownWorld(map) + ": " + numbers);
        });
    EXPECT_EQ(0, Run(probe));
    const auto numbers = [](int first) {
        std::string text;
        for (int level = first; level < first + 20; ++level)
            text += (text.empty() ? "" : " ") + std::to_string(level);
        return text;
    };
    EXPECT_EQ(seen, (std::vector<std::string>{"world 3: " + numbers(41), "world 2: " + numbers(21),
                                              "world 1: " + numbers(1)}));
}

TEST_F(MetaMapTest, StartLeadsToTheCutSceneOfAnUnwonLevelElseItsMiniGameElseTheLevelOrTheStore) {
    static const char kCutScenes[] = "<root><c start='1' chapter='1'/><c start='22' chapter='3'/></root>";
    static const char kMiniGames[] = "<root><m start='1' level='2'/><m start='30' level='4'/></root>";
    struct Row {
        int level;
        int result;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {1, 0, "Part 6; Swap scripts/loader.lua | chapter 1, mini-game 6"},
        {1, 1, "Part 5; Swap scripts/loader.lua | chapter 0, mini-game 2"},
        {1, 2, "Part 5; Swap scripts/loader.lua | chapter 0, mini-game 2"},
        {3, 0, "Part 2; Swap scripts/loader.lua | chapter 0, mini-game 6"},
        {5, 0, "Part 3; Swap scripts/loader.lua | chapter 0, mini-game 6"},
        {21, 0, "Part 2; Swap scripts/loader.lua | chapter 0, mini-game 6"},
        {22, 0, "Part 6; Swap scripts/loader.lua | chapter 3, mini-game 6"},
        {22, 1, "Part 3; Swap scripts/loader.lua | chapter 0, mini-game 6"},
        {30, 0, "Part 5; Swap scripts/loader.lua | chapter 0, mini-game 4"},
        {41, 0, "Part 2; Swap scripts/loader.lua | chapter 0, mini-game 6"},
        {60, 0, "Part 3; Swap scripts/loader.lua | chapter 0, mini-game 6"},
    };
    Probe probe;
    AddMenuWait(probe);
    AddStep(probe, [] {
        OC50::RegisterMemoryFile("config/cutscenes/start.xml", kCutScenes, sizeof kCutScenes - 1);
        OC50::RegisterMemoryFile("config/minigame/start.xml", kMiniGames, sizeof kMiniGames - 1);
        TResourceManager::GetInstance()->ReloadConfig();
    });
    AddMapLoad(probe, [] { StoreProgress({61, {}}); });
    std::vector<std::string> seen;
    AddStep(probe, [&] {
        RecordScreens();
        for (const Row& row : rows) {
            StoreValue("level" + std::to_string(row.level) + "_result", row.result);
            SetCutsceneChapter(0);
            SetMgLevelNumber(6);
            LuaDo("SelectLevel(" + std::to_string(row.level) + ")");
            LuaDo("ButtonStartClick()");
            seen.push_back(std::to_string(row.level) + "/" + std::to_string(row.result) + ": " + Ran() +
                           " | chapter " + std::to_string(GetCutsceneChapter()) + ", mini-game " +
                           std::to_string(GetMgLevelNumber()));
        }
    });
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> expected;
    for (const Row& row : rows)
        expected.push_back(std::to_string(row.level) + "/" + std::to_string(row.result) + ": " + row.expected);
    EXPECT_EQ(expected, seen);
}

// The keys R, T, M, C and O through the game's keyboard path, with cheat mode off, then on:
// what they run (screens recorded), the highest level and the levels won at the expert score.
TEST_F(MetaMapTest, TheCheatKeysActOnlyInCheatMode) {
    Probe probe;
    AddMenuWait(probe);
    AddMapLoad(probe, [] { StoreProgress({5, {{1, 1, false}}}); });
    std::vector<std::string> seen;
    for (const bool cheats : {false, true})
        for (const char key : {'R', 'T', 'M', 'C', 'O', 'A'}) {
            AddStep(probe, [cheats, key] {
                SetCheats(cheats);
                RecordScreens();
                SendKey(key);
            });
            AddWait(probe, 2);
            AddStep(probe, [&seen, cheats, key] {
                int expert = 0;
                for (int level = 1; level <= kLevelCount; ++level)
                    expert += GetLevelResult(level) == 2 ? 1 : 0;
                seen.push_back(std::string(cheats ? "on " : "off ") + key + ": " + Ran() + " | highest " +
                               std::to_string(GetMaxLevelNumber()) + ", expert " + std::to_string(expert) +
                               ", reload " + (Map() && Map()->IsReloadOnClose() ? "yes" : "no"));
            });
        }
    EXPECT_EQ(0, Run(probe));
    const std::string reload = "Part 4; Swap scripts/loader.lua";
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "off R:  | highest 5, expert 0, reload no",
                        "off T:  | highest 5, expert 0, reload no",
                        "off M:  | highest 5, expert 0, reload no",
                        "off C:  | highest 5, expert 0, reload no",
                        "off O:  | highest 5, expert 0, reload no",
                        "off A:  | highest 5, expert 0, reload no",
                        "on R: " + reload + " | highest 5, expert 0, reload yes",
                        "on T: " + reload + " | highest 6, expert 1, reload yes",
                        "on M: Part 5; Swap scripts/loader.lua | highest 6, expert 1, reload yes",
                        "on C: Part 6; Swap scripts/loader.lua | highest 6, expert 1, reload yes",
                        "on O: " + reload + " | highest 60, expert 60, reload yes",
                        "on A:  | highest 60, expert 60, reload yes",
                    }));
}

// A description without places, named children or the style globals (the sample's script has
// not run in this game): every window at 0, 0, the photos all on layer 0 but those given
// layers of their own, so one photo of layer 0 and those of layers 7 (the first entered keeps
// it) and -2 are made, lowest layer first. Nothing is missing for the player's choice: the
// levels still select.
TEST_F(MetaMapTest, ADescriptionWithoutPlacesChildrenOrGlobalsStillBuildsTheMap) {
    Probe probe;
    AddMenuWait(probe);
    AddStep(probe, [] {
        OpenDebugLibrary();
        LuaDo(kHearMadeWindows);
    });
    AddDialogOverMenu(probe, "bare",
                      "MetaMap{ name='metamap', x=0, y=0, w=100, h=100, w1_photo_02_layer=7, w2_photo_03_layer=7, "
                      "w3_photo_05_layer=-2 }");
    std::vector<std::string> seen;
    AddStep(probe, [&] {
        const TMetaMap* map = Map();
        ASSERT_NE(map, nullptr);
        std::string photos;
        for (int w = 0; w < 3; ++w)
            for (int p = 0; p < 5; ++p)
                if (map->GetPhoto(w, p))
                    photos += " " + std::to_string(w + 1) + "-" + std::to_string(p + 1);
        int buttons = 0;
        int placed = 0;
        for (int w = 0; w < 3; ++w)
            for (int i = 0; i < 20; ++i)
                if (const OC50::TButton* button = map->GetLevelButton(w, i)) {
                    ++buttons;
                    placed += button->GetRect().left == 0 && button->GetRect().top == 0 ? 1 : 0;
                }
        seen.push_back("photos" + photos + ", made " + LuaEval("table.concat(gMade, ' ', 1, 3)") + ", buttons " +
                       std::to_string(buttons) + " at 0,0 " + std::to_string(placed) + ", world " +
                       ShownWorld(map) + ", level " + std::to_string(GetLevelNumber()));
        LuaDo("SelectLevel(7)");
        seen.push_back("selected " + std::to_string(GetLevelNumber()));
    });
    AddCloseDialog(probe, "bare");
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{"photos 1-1 1-2 3-5, made photo_15 photo_01 photo_02, buttons 60 at "
                                              "0,0 60, world 1, level 1",
                                              "selected 7"}));
}

// On OpenGL: world 1 of a player at level 9, levels 1-8 won in each of the four ways (their
// looks and fonts), every button with its number, the first two photos out, level 9 selected.
TEST_F(MetaMapTest, WorldOneAtLevelNineIsDrawnAsReviewed) {
    Probe probe;
    probe.realDisplay = true;
    AddMenuWait(probe);
    AddMapLoad(probe, [] {
        StoreProgress({9,
                       {{1, 1, true},
                        {2, 1, false},
                        {3, 2, true},
                        {4, 2, false},
                        {5, 1, true},
                        {6, 1, true},
                        {7, 2, false},
                        {8, 1, false}}});
    });
    // Text is kept as pixels once it stayed the same for a frame.
    AddWait(probe, 4);
    FrameCapture capture;
    qztest::Image frame;
    AddFrameCapture(probe, capture, frame);
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(frame, QZ_GOLDEN_DIR, "metamap_world1_level9"));
}

} // namespace metamaptest
