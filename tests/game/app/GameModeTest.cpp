// The game mode as the player meets it: the meta map shows the mode's button with a line above it
// saying what the casual mode changes, both on the screen with the line whole in its box; a click
// on the button, through the game's input, stores the mode; and the sample's level 2 then loads
// its guests, its monkey and its items with the stored mode's times from the shipped files:
// half again as long in the casual mode the "Casual" button stores (1) and in mode 2, the usual
// times in mode 0 and in any other.
#include "core/render/TTextGraphic.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowHandle.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/world/ClockedLevelRun.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

struct ModeCase {
    const char* name;
    // Stored before the map opens; below 0: left as a new player has it.
    int stored;
    // The mode buttons clicked on the map, in turn.
    std::vector<const char*> clicks;
    int mode;
    float factor;
};

std::string CaseName(const testing::TestParamInfo<ModeCase>& info) { return info.param.name; }

class GameModeTest : public ClockedLevelRun, public testing::WithParamInterface<ModeCase> {};

bool Shown(const char* name) {
    const OC50::TWindow* window = TopModalChild(name);
    return window && (window->GetFlags() & OC50::TWindow::kVisible) != 0;
}

// An attribute of an element of a shipped file, as a number.
float Shipped(const char* file, const std::string& element, const char* attribute) {
    TiXmlDocument* document = TResourceManager::GetInstance()->GetXmlDocument(OC50::TString(file));
    const TiXmlElement* root = document ? document->RootElement() : nullptr;
    const TiXmlElement* found = root && !element.empty() ? root->FirstChildElement(element.c_str()) : root;
    double value = -1.0;
    if (!found || found->QueryDoubleAttribute(attribute, &value) != TIXML_SUCCESS)
        ADD_FAILURE() << file << " " << element << " has no " << attribute;
    return float(value);
}

// The mode's line above its button: shown with it, the other line hidden, on the screen, its text
// the strings file's, drawn whole in its box, its foot just above the button.
void ExpectModeLine(bool relaxed) {
    const char* button = relaxed ? "btn_expert_mode" : "btn_casual_mode";
    const char* line = relaxed ? "expert_mode_about" : "casual_mode_about";
    SCOPED_TRACE(line);
    EXPECT_TRUE(Shown(button));
    EXPECT_TRUE(Shown(line));
    EXPECT_FALSE(Shown(relaxed ? "btn_casual_mode" : "btn_expert_mode"));
    EXPECT_FALSE(Shown(relaxed ? "casual_mode_about" : "expert_mode_about"));
    std::string drawn = DrawnLabel(line);
    std::replace(drawn.begin(), drawn.end(), '|', ' ');
    EXPECT_EQ(LuaEval(relaxed ? "GetStringXML('metamap_expert_about')" : "GetStringXML('metamap_casual_about')"),
              drawn);
    const auto* window = dynamic_cast<const OC50::TText*>(TopModalChild(line));
    ASSERT_NE(nullptr, window);
    OC50::TPoint corner(0, 0);
    window->ClientToScreen(corner);
    const OC50::TRect& rect = window->GetRect();
    EXPECT_GE(corner.x, 0);
    EXPECT_GE(corner.y, 0);
    EXPECT_LE(corner.x + rect.GetWidth(), 1024);
    EXPECT_LE(corner.y + rect.GetHeight(), 768);
    const OC50::TTextGraphic* graphic = window->GetTextGraphic();
    ASSERT_NE(nullptr, graphic);
    EXPECT_GT(graphic->GetLineCount(), 0);
    EXPECT_EQ(0, graphic->GetBottomScrollLine(1.0f)) << graphic->GetLineCount() << " lines in a box of "
                                                     << graphic->GetHeight() << " px";
    // Beside the button it explains: the line ends where the button begins.
    const OC50::TWindow* shownButton = TopModalChild(button);
    ASSERT_NE(nullptr, shownButton);
    OC50::TPoint buttonCorner(0, 0);
    shownButton->ClientToScreen(buttonCorner);
    EXPECT_LE(corner.y + rect.GetHeight(), buttonCorner.y);
    EXPECT_GE(corner.y + rect.GetHeight(), buttonCorner.y - 8);
}

TEST_P(GameModeTest, TheMapSaysWhatTheCasualModeChangesAndLevelTwoPlaysTheStoredModesTimes) {
    const ModeCase c = GetParam();
    Probe probe;
    probe.steps.push_back([c] {
        if (!TopModalChild("mainmenu"))
            return false;
        if (c.stored >= 0)
            TPlayerSettings::GetInstance()->SetGameMode(c.stored);
        LuaDo("SetGamePart(4); SwapToModal('scripts/loader.lua');");
        return true;
    });
    probe.steps.push_back([] { return TopModalChild("metamap") && Shown("btn_start"); });
    // The map's timer shows the mode's button and line.
    AddWait(probe, 2);
    for (const char* click : c.clicks) {
        AddStep(probe, [] { ExpectModeLine(TPlayerSettings::GetInstance()->GetGameMode() == 1); });
        AddStep(probe, [click] { EXPECT_TRUE(ClickTopModalChild(click)) << click; });
        AddWait(probe, 2);
    }
    AddStep(probe, [c] {
        EXPECT_EQ(c.mode, TPlayerSettings::GetInstance()->GetGameMode());
        ExpectModeLine(c.factor > 1.0f);
        LuaDo("SetGamePart(1); SwapToModal('scripts/loader.lua');");
    });
    StartClockedLevel(probe, 2);
    // Level 2's first guests sit within seconds, its first monkey within half a minute; each is
    // read when first seen (an unserved guest leaves before the monkey comes).
    struct Seen {
        int guestType = -1;
        float moodPeriod = 0.0f, patience = -1.0f;
    };
    auto seen = std::make_shared<Seen>();
    AddUntil(probe, [seen] {
        for (int table = 0; table < 5 && seen->guestType < 0; ++table)
            if (TCustomer* guest = Characters().GetTableCustomer(table)) {
                seen->guestType = guest->GetType();
                seen->moodPeriod = guest->GetMoodPeriod();
            }
        for (int slot = 0; slot < 2 && seen->patience < 0.0f; ++slot)
            if (TMonkey* monkey = Characters().GetMonkey(slot))
                seen->patience = monkey->GetPatience();
        return seen->guestType >= 0 && seen->patience >= 0.0f;
    });
    AddStep(probe, [c, seen] {
        SCOPED_TRACE(c.name);
        char element[24];
        std::snprintf(element, sizeof element, "customer%02d", seen->guestType - 1);
        EXPECT_FLOAT_EQ(Shipped("config/c_customers.xml", element, "time_decrease_mood_point") * c.factor,
                        seen->moodPeriod);
        EXPECT_FLOAT_EQ(Shipped("config/c_monkey.xml", "", "time_stand") * c.factor, seen->patience);
        // An item the level makes now, as a tip or a hint makes one.
        TItemHolder& items = *TAppLevelSession::Get()->GetItemHolder();
        items.AddItem(TItem::kFruit1, false, OC50::TVec2(500, 600));
        ASSERT_FALSE(items.GetItems().empty());
        EXPECT_FLOAT_EQ(Shipped("config/world01/o_item.xml", "lvl1", "live_time") * c.factor,
                        items.GetItems().back()->GetLiveTime());
        EXPECT_FLOAT_EQ(Shipped("config/world01/o_item.xml", "lvl1", "time_to_blink"),
                        items.GetItems().back()->GetBlinkTime());
    });
    EXPECT_EQ(0, Run(probe));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GameModeTest,
    testing::Values(ModeCase{"NewPlayer", -1, {}, 0, 1.0f}, ModeCase{"CasualClicked", -1, {"btn_casual_mode"}, 1, 1.5f},
                    ModeCase{"CasualThenExpertClicked", -1, {"btn_casual_mode", "btn_expert_mode"}, 0, 1.0f},
                    ModeCase{"StoredMode2", 2, {}, 2, 1.5f}, ModeCase{"StoredUnknownMode3", 3, {}, 3, 1.0f}),
    CaseName);

} // namespace
