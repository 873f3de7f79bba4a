// The menu screens' window classes in the running game: the class each registered type name
// makes in a Lua dialog, their identity, the Lua functions each binds exactly while it exists
// (the game's own main menu binds "SetWelcomeName" before the dialog's; a screen swapped in for
// another of its kind keeps them), "SelectLevel"'s conversions and refusals, and the
// texts the screens build for Lua, read back by the game's own script.
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "game/GameRun.h"
#include "game/core/player/player_progress.h"
#include "game/screens/menu/TMainMenu.h"
#include "game/screens/map/TMetaMap.h"
#include "game/screens/kit/screen_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace screenclassestest {

using namespace qzgametest;
using OC50::TString;

// Null is possible, so the bindings test checks for it in its opening wait before asking for the
// root window.
OC50::TWindowManager* Manager() { return OC50::TWindowManager::Instance(); }

// Looks only under the top modal, so while the test dialog is open it finds that dialog's windows
// and not the menu's. A missing name gives null, which callers turn into text or an early return.
OC50::TWindow* Child(const std::string& name) { return TopModalChild(name); }

// The name "screens" must stay the same as the one CloseDialog passes, or the dialog opened here
// is not the one closed there.
void OpenDialog(Probe& probe, const std::string& items) { AddDialogOverMenu(probe, "screens", items); }

void CloseDialog(Probe& probe) { AddCloseDialog(probe, "screens"); }

class ScreenClassesTest : public GameRun {};

// Pairs the name a Lua dialog writes with the text GetClassName must return for the window made
// from it.
struct TypeRow {
    const char* type;
    const char* className;
};

// One table feeds the dialog, the lookup and the expected list, so a new row is tested without
// further edits. The two names can differ by more than the leading T: OptionsWindow makes TOptions
// and TextEdit makes TCustomTextEdit.
const std::vector<TypeRow> kTypes = {
    {"MainMenu", "TMainMenu"},
    {"OptionsWindow", "TOptions"},
    {"ChoosePlayerWindow", "TChoosePlayer"},
    {"CreditsWindow", "TCredits"},
    {"MetaMap", "TMetaMap"},
    {"Trophies", "TTrophies"},
    {"CutScene", "TCutScene"},
    {"RolloverWindow", "TRolloverWindow"},
    {"FxWindow", "TFxWindow"},
    {"TextEdit", "TCustomTextEdit"},
};

TEST_F(ScreenClassesTest, EachRegisteredTypeMakesItsClassInADialog) {
    std::string items;
    // Each window is named after its type, so the MainMenu row is found again as "w_MainMenu". The
    // comma left after the last item is legal, since a Lua table constructor may end in one.
    for (const TypeRow& row : kTypes)
        items += std::string(row.type) + "{ name='w_" + row.type + "', x=0, y=0, w=10, h=10 }, ";
    Probe probe;
    OpenDialog(probe, items);
    // Declared outside the step because the step fills them by reference while Run plays it, and
    // the comparisons read them afterwards.
    std::vector<std::string> made;
    std::vector<std::string> kinds;
    AddStep(probe, [&] {
        for (const TypeRow& row : kTypes) {
            OC50::TWindow* window = Child(std::string("w_") + row.type);
            made.push_back(std::string(row.type) + " " + (window ? window->GetClassName() : "<none>"));
        }
        // Without the menu window the step stops here; kinds stays empty and the last comparison
        // fails instead of a null pointer being followed.
        OC50::TWindow* menu = Child("w_MainMenu");
        if (!menu)
            return;
        // Three cases: the window's own class, its base and an unrelated screen class. The first
        // word noted is IsKindOf's answer, the second IsA's.
        for (const auto& [name, id] : {std::pair{"TMainMenu", TMainMenu::ClassId()},
                                       std::pair{"TWindow", OC50::TWindow::ClassId()},
                                       std::pair{"TMetaMap", TMetaMap::ClassId()}})
            kinds.push_back(std::string(name) + (menu->IsKindOf(id) ? " yes" : " no") + (menu->IsA(id) ? " yes" : " no"));
    });
    CloseDialog(probe);
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> expected;
    for (const TypeRow& row : kTypes)
        expected.push_back(std::string(row.type) + " " + row.className);
    EXPECT_EQ(made, expected);
    // IsA is expected to say yes for the base class TWindow as well, so it must not be taken for a
    // test of the exact class.
    EXPECT_EQ(kinds, (std::vector<std::string>{"TMainMenu yes yes", "TWindow yes yes", "TMetaMap no no"}));
}

// The order of names matters: the words in each expected line follow it, as in "0 1 1" for the
// three functions of ChoosePlayerWindow.
struct BindingRow {
    const char* type;
    std::vector<std::string> names;
};

const std::vector<BindingRow> kBindings = {
    {"ChoosePlayerWindow", {"SetPlayerChoices", "GetCurrentSelectedUser", "GetSelectedPlayerName"}},
    {"CutScene", {"NextButtonClick", "SkipButtonClick"}},
    {"MainMenu", {"SetWelcomeName"}},
    {"MetaMap", {"SelectNextWorld", "SelectPreviousWorld", "SelectLevel", "ButtonStartClick"}},
    {"OptionsWindow", {"SaveVolumes"}},
};

// An unset global has type "nil" in Lua, so a function that is not bound gives a word and no
// error. CutScene's two names give "nil nil" before its dialog opens.
std::string Types(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : " ") + LuaEval("type(" + name + ")");
    return out;
}

// Each row adds five lines to seen: before, open, results, closed, and kept and called. MainMenu's
// differ: its function is there before the dialog, bound by the game's own menu, and is nil after
// the dialog closes although that menu remains, because both share the one global name.
TEST_F(ScreenClassesTest, EachScreensFunctionsExistExactlyWhileItLives) {
    Probe probe;
    std::vector<std::string> seen;
    for (const BindingRow& row : kBindings) {
        // The "before" line is true only once the game's menu exists: MainMenu's row expects its
        // function to be bound already.
        probe.steps.push_back([] { return Manager() && Manager()->GetRootWindow()->FindChild("mainmenu", -1); });
        // The step runs later, inside Run, so its references must outlive this loop. That holds
        // because row refers to an element of the constant table and seen belongs to the test
        // body.
        AddStep(probe, [&seen, &row] { seen.push_back(std::string(row.type) + " before: " + Types(row.names)); });
        OpenDialog(probe, std::string(row.type) + "{ name='screen', x=0, y=0, w=10, h=10 }");
        AddStep(probe, [&seen, &row] {
            // The start and skip functions lead on to another screen: here they only say so.
            LuaDo("SwapToModal = function() end");
            seen.push_back(std::string(row.type) + " open: " + Types(row.names));
            std::string results;
            for (const std::string& name : row.names) {
                // A second global, such as gKept_SaveVolumes, keeps the function value reachable
                // after the window has cleared its own name, for the call made once the dialog is
                // closed.
                LuaDo("gKept_" + name + " = " + name);
                // select('#', ...) counts returned values, so a function that returns nil gives 1
                // and one that returns nothing gives 0.
                results += " " + LuaEval("select('#', " + name + "())");
            }
            seen.push_back(std::string(row.type) + " results:" + results);
        });
        CloseDialog(probe);
        AddStep(probe, [&seen, &row] {
            seen.push_back(std::string(row.type) + " closed: " + Types(row.names));
            // A kept function called after its window is gone must raise a Lua error. The pcall
            // turns that into false, and the step goes on to the next name.
            std::string late;
            for (const std::string& name : row.names)
                late += " " + LuaEval("pcall(gKept_" + name + ", 1)");
            seen.push_back(std::string(row.type) + " kept and called:" + late);
        });
    }
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "ChoosePlayerWindow before: nil nil nil",
                        "ChoosePlayerWindow open: function function function",
                        "ChoosePlayerWindow results: 0 1 1",
                        "ChoosePlayerWindow closed: nil nil nil",
                        "ChoosePlayerWindow kept and called: false false false",
                        "CutScene before: nil nil",
                        "CutScene open: function function",
                        "CutScene results: 0 0",
                        "CutScene closed: nil nil",
                        "CutScene kept and called: false false",
                        "MainMenu before: function",
                        "MainMenu open: function",
                        "MainMenu results: 0",
                        "MainMenu closed: nil",
                        "MainMenu kept and called: false",
                        "MetaMap before: nil nil nil nil",
                        "MetaMap open: function function function function",
                        "MetaMap results: 0 0 0 0",
                        "MetaMap closed: nil nil nil nil",
                        "MetaMap kept and called: false false false false",
                        "OptionsWindow before: nil",
                        "OptionsWindow open: function",
                        "OptionsWindow results: 0",
                        "OptionsWindow closed: nil",
                        "OptionsWindow kept and called: false",
                    }));
}

// The new map binds the same global names while the old one still awaits deletion, so the old
// one's end comes last and must not clear names that now belong to the new one.
TEST_F(ScreenClassesTest, AMetaMapSwappedInKeepsItsFunctionsWhenTheOldOneGoes) {
    Probe probe;
    OpenDialog(probe, "MetaMap{ name='old', x=0, y=0, w=10, h=10 }");
    std::vector<std::string> seen;
    // As SwapToModal does: the old children are queued for deletion, the new file makes its own.
    AddStep(probe, [] { LuaDo("ClearModalChildren() MakeDialog{ MetaMap{ name='new', x=0, y=0, w=10, h=10 } }"); });
    // The old map is only queued for deletion, so these frames let it go before the next step
    // looks.
    AddWait(probe, 3);
    AddStep(probe, [&seen] {
        // "old gone" has to hold for the rest to mean anything: while the old map lived, the
        // functions found could still be its own.
        seen.push_back(std::string(Child("old") ? "old there" : "old gone") + ", " + (Child("new") ? "new there" : "new gone"));
        seen.push_back("after the swap: " +
                       Types({"SelectNextWorld", "SelectPreviousWorld", "SelectLevel", "ButtonStartClick"}));
        // That the names exist is not enough; the call must also reach the living map and change
        // the selection.
        LuaDo("SelectLevel(9)");
        seen.push_back("level " + std::to_string(GetLevelNumber()));
    });
    CloseDialog(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{"old gone, new there",
                                              "after the swap: function function function function", "level 9"}));
}

// A number that names no level (0 for what is no number) is ignored: the selection stays.
TEST_F(ScreenClassesTest, SelectLevelTruncatesItsNumberAndIgnoresOneThatNamesNoLevel) {
    // Each row is the Lua argument text and the level expected afterwards. 7.9 becomes 7 and
    // 59.999 becomes 59, 1 and 60 are accepted and 61 is refused, the string '12' counts as a
    // number, and arguments after the first are ignored.
    const std::vector<std::pair<std::string, int>> rows = {
        {"7.9", 7},     {"", 30},      {"nil", 30},           {"'x'", 30},  {"'12'", 12},    {"1e300", 30},
        {"-1e300", 30}, {"0/0", 30},   {"3, 'extra', {}", 3}, {"{}", 30},   {"59.999", 59},  {"-7.9", 30},
        {"60", 60},     {"61", 30},    {"1", 1},
    };
    Probe probe;
    OpenDialog(probe, "MetaMap{ name='map', x=0, y=0, w=10, h=10 }");
    std::vector<std::string> seen;
    AddStep(probe, [&] {
        for (const auto& [arguments, level] : rows) {
            // Every row starts from 30, which no row asks for, so a 30 read back means the call
            // was ignored.
            SetLevelNumber(30);
            // "7.9" becomes pcall(SelectLevel, 7.9), while empty text becomes pcall(SelectLevel),
            // a call with no argument at all, which is a different case from nil. Every row
            // expects true: a refused number raises no error.
            const std::string ok = LuaEval("pcall(SelectLevel" + std::string(arguments.empty() ? "" : ", ") + arguments + ")");
            seen.push_back("SelectLevel(" + arguments + ") " + ok + " level " + std::to_string(GetLevelNumber()));
        }
    });
    CloseDialog(probe);
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> expected;
    for (const auto& [arguments, level] : rows)
        expected.push_back("SelectLevel(" + arguments + ") true level " + std::to_string(level));
    EXPECT_EQ(seen, expected);
}

// These functions only build text, so no game is run. Padding differs by use: level 3 is "03" in a
// key, but level 7's button is plain "lvl_btn_7".
TEST(ScreenTexts, TheMetaMapsKeysNamesAndDialogTexts) {
    EXPECT_EQ(Str(MetaMapKey(kMetaMapLevelX, 1, 3)), "w1_lvl_03_x");
    EXPECT_EQ(Str(MetaMapKey(kMetaMapLevelY, 2, 17)), "w2_lvl_17_y");
    EXPECT_EQ(Str(MetaMapKey(kMetaMapPhotoX, 3, 4)), "w3_photo_04_x");
    EXPECT_EQ(Str(MetaMapKey(kMetaMapPhotoY, 3, 4)), "w3_photo_04_y");
    EXPECT_EQ(Str(MetaMapKey(kMetaMapPhotoLayer, 1, 12)), "w1_photo_12_layer");
    EXPECT_EQ(Str(MetaMapKey(kMetaMapPhotoImage, 1, 2)), "metamap/photo_01_02");
    EXPECT_EQ(Str(MetaMapLevelButtonName(7)), "lvl_btn_7");
    EXPECT_EQ(Str(MetaMapPhotoName(3)), "photo_03");
    // The spacing is compared too. SelectLevel(7) sits inside a function, so it runs on the click
    // and not when the dialog text is run.
    EXPECT_EQ(Str(MetaMapLevelButtonText("lvl_btn_7", 120, -4, "MetaMapLevelButtonGraphics", "MetaMapLevelButtonFont", 7, 7)),
              "MakeDialog{  \nSetStyle(MetaMapLevelButtonStyle),    Button{  \n"
              "          name='lvl_btn_7',x=120,y=-4,type=kRadio,graphics=MetaMapLevelButtonGraphics,"
              "font=MetaMapLevelButtonFont,          label='#'..'7',          command= function() SelectLevel(7); end, "
              "          Text{ name='label', x=0, y=0, w=64, h=64, font=MetaMapLevelButtonFont, label='7' }"
              "          }; \n} \n");
    EXPECT_EQ(Str(MetaMapPhotoText("photo_03", 5, 6, "metamap/photo_01_03")),
              "MakeDialog{  \n    Bitmap{  \n          name='photo_03',x=5,y=6,          image='metamap/photo_01_03',"
              "          }; \n} \n");
    EXPECT_EQ(Str(UpdatePlayerChoicesText(-1, 0, {})), "UpdatePlayerChoices( -1, 0, {} )");
    // Each name is followed by a comma, the last one included, which Lua accepts.
    EXPECT_EQ(Str(UpdatePlayerChoicesText(1, 2, {"Ann", "Bo"})), "UpdatePlayerChoices( 1, 2, {\"Ann\",\"Bo\",} )");
}

TEST_F(ScreenClassesTest, PlayerNamesReachUpdatePlayerChoicesByteForByte) {
    // Each name could break a quoted Lua string in its own way: quotes, a backslash at the end,
    // line breaks, control bytes, text that would close a long bracket, bytes above 127, and
    // nothing at all. The literal with \x7f is split because C++ would otherwise read the 9 as
    // part of the hex escape.
    const std::vector<std::string> names = {
        "Ann",
        "it's \"quoted\"",
        "back\\slash\\",
        "two\nlines\r",
        "unit\x1fseparator\ttab",
        "]] end ) os.exit() --",
        "\x01\x7f" "9 digits after a control",
        "\xc3\xa9t\xc3\xa9",
        "",
    };
    std::vector<TString> texts;
    std::string expected;
    for (const std::string& name : names) {
        texts.emplace_back(name.data(), static_cast<int>(name.size()));
        // "Ann" adds "416e6e|". The bar ends each name, so the empty one still shows as a bar of
        // its own.
        expected += HexOf(name) + "|";
    }
    Probe probe;
    std::string count, heard;
    AddStep(probe, [&] {
        LuaDo("UpdatePlayerChoices = function( current, count, names ) gChoices = { current, count, names } end");
        Manager()->GetScript()->DoLuaString(UpdatePlayerChoicesText(1, 12, texts));
        count = LuaEval("gChoices[1] .. ' ' .. gChoices[2] .. ' ' .. #gChoices[3]");
        // Hex is built inside Lua, so control bytes are compared without having to pass through
        // LuaEval's result. gsub also returns a count, but within the concatenation only its first
        // value is used.
        heard = LuaEval("(function() local s = '' for _, v in ipairs( gChoices[3] ) do "
                        "s = s .. v:gsub( '.', function( c ) return string.format( '%02x', c:byte() ) end ) .. '|' "
                        "end return s end)()");
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(count, "1 12 9");
    EXPECT_EQ(heard, expected);
}

} // namespace screenclassestest
