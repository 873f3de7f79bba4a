// The station holder's build from the level's store state and customer lines: the order of the
// steps (kind, level, index, and the layout that numbers the ice boxes' file), the store words
// that size its loops kept within the bar's room, and what the holder keeps of the build.
#include "core/foundation/log.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/data/game_tables.h"
#include "game/core/LevelFixture.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/world/FixtureStation.h"
#include "game/world/stations/TStationHolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace stationbuildtest {

using namespace qzgametest;

// Lines 1, 2 and 4 (no 3) and a "line9" beyond the five.
constexpr const char* kBuildLevel =
    "<levels><level1 goal='10' level_time='60'><line1/><line2/><line4/><line9/></level1></levels>";

class StationBuildTest : public LevelFixture {
protected:
    // The session is created before the observer and the maker are set, so nothing from its
    // creation enters m_steps or m_warnings.
    void SetUp() override {
        LevelFixture::SetUp();
        SetLevelFile(kBuildLevel);
        TLevelSession::SetCreator(TAppLevelSession::Make);
        TLevelSession::Create();
        OC50::SetLogObserver([this](const OC50::TString& line) {
            if (std::string(line.CStr()).find("Warning: TStationHolder") != std::string::npos)
                m_warnings.emplace_back(line.CStr());
        });
        // The maker stands in for the real stations and records each step as "kind:level:index".
        // Only the ice box adds "@layout", the number that picks its file.
        TStationHolder::SetKindMaker([this](int32_t kind, int32_t level, int32_t index, int32_t layout) -> TObject* {
            std::string step = std::to_string(kind) + ":" + std::to_string(level) + ":" + std::to_string(index);
            if (kind == kIceBox)
                step += "@" + std::to_string(layout);
            m_steps += (m_steps.empty() ? "" : " ") + step;
            // With null the holder's list contains only the tables it makes itself, which is what
            // Build relies on to pick them out.
            return m_makeObjects ? new stationfixture::FixtureStation(kind, level, index, &m_element) : nullptr;
        });
    }
    void TearDown() override {
        // The maker and the observer both capture this fixture, so they are taken off before
        // anything is destroyed.
        TStationHolder::SetKindMaker(nullptr);
        OC50::SetLogObserver(nullptr);
        TLevelSession::DestroyInstance();
        TSpriteHolder::Destroy();
        LevelFixture::TearDown();
    }

    // The steps of a build from the store state.
    std::string Build(const TStoreState& store) {
        // The holder reads the store state from the session and builds in its constructor, so the
        // words have to be in place and the old steps cleared before it is declared.
        TLevelSession::GetInstance()->GetStoreState() = store;
        m_steps.clear();
        TStationHolder holder;
        // The tables are the holder's own kinds: they join the maker's steps in their place,
        // before the fireworks (the last step).
        std::string tables;
        for (const auto& object : holder.GetObjects())
            if (auto* table = dynamic_cast<TStation*>(object.get());
                table && (table->GetType() == kTable || table->GetType() == kMonkeyTable))
                tables += (tables.empty() ? "" : " ") + std::to_string(table->GetType()) + ":" +
                          std::to_string(table->GetLevel()) + ":" + std::to_string(table->GetIndex());
        // The space in front keeps the search from matching the end of a longer number. The second
        // part cut off below begins with that space, so the tables fit in without another one.
        const size_t salute = m_steps.find(" 32:");
        if (salute == std::string::npos)
            return m_steps + (tables.empty() ? "" : " " + tables);
        return m_steps.substr(0, salute) + " " + tables + m_steps.substr(salute);
    }
    // Goes through the fields by index, so a word added to the store state is covered without a
    // change here.
    static TStoreState AllWords(int32_t value) {
        TStoreState store;
        for (size_t i = 0; i < TStoreState::kFieldCount; ++i)
            store.Field(i) = value;
        return store;
    }

    std::string m_steps;
    std::vector<std::string> m_warnings;
    // Off for the tests that compare steps, on for the one that looks at the holder's list.
    bool m_makeObjects = false;
    TiXmlElement m_element{"station"};
};

TEST_F(StationBuildTest, TheStepsComeInOrderForEachStoreState) {
    struct Case {
        const char* name;
        std::function<void(TStoreState&)> words;
        const char* steps;
        int warnings;
    };
    const Case cases[] = {
        {"all 0", [](TStoreState& s) { s = AllWords(0); },
         "29:0:0 30:0:0 31:0:0 14:0:0 0:1:0 26:0:0 5:0:0 6:0:0 27:0:0 10:0:0 20:0:0 21:0:0 22:0:0 28:0:0 23:0:0@1 "
         "24:0:0 24:0:1 24:0:3 25:1:0 25:1:1",
         0},
        {"all -1", [](TStoreState& s) { s = AllWords(-1); },
         "29:-1:0 30:-1:0 31:-1:0 14:-1:0 0:1:0 26:-1:0 5:0:0 6:0:0 27:-1:0 10:0:0 20:0:0 21:0:0 22:0:0 28:-1:0 "
         "23:0:0@1 24:-1:0 24:-1:1 24:-1:3 25:1:0 25:1:1",
         3},
        {"all 2^31-1", [](TStoreState& s) { s = AllWords(INT32_MAX); },
         "29:2147483647:0 30:2147483647:0 31:2147483647:0 14:2147483647:0 0:1:0 2:1:0 3:1:0 26:2147483647:0 "
         "4:2147483647:0 5:3:0 6:3:0 9:1:0 27:2147483647:0 16:1:0 17:1:0 18:1:0 19:1:0 20:1:0 "
         "21:1:0 22:1:0 28:2147483647:0 23:2147483647:0@2 23:2147483647:1@2 24:2147483647:0 24:2147483647:1 "
         "24:2147483647:3 25:1:0 25:1:1 32:2147483647:0",
         7},
        {"two pipe trays, five drinks, three ice boxes, a salute",
         [](TStoreState& s) {
             s = AllWords(0);
             // The first two of the three kinds 20 to 22 come at level 1 and the last at 0.
             s.pipes_amount = 2;
             // One more than the four kinds 16 to 19, so all four are built and one warning is
             // written.
             s.drinks_amount = 5;
             // Held to two boxes, with a warning; each takes its level from its own entry of
             // ice_box.
             s.ice_boxes_amount = 3;
             s.ice_box[0] = 2;
             s.ice_box[1] = 3;
             s.salute = 1;
             // One word gives the level of three steps, 26, 27 and 28.
             s.furniture = 2;
             s.tables = 3;
         },
         "29:0:0 30:0:0 31:0:0 14:0:0 0:1:0 26:2:0 5:0:0 6:0:0 27:2:0 10:0:0 16:1:0 17:1:0 18:1:0 19:1:0 20:1:0 "
         "21:1:0 22:0:0 28:2:0 23:2:0@2 23:3:1@2 24:3:0 24:3:1 24:3:3 25:1:0 25:1:1 32:1:0",
         2},
        {"trees, stands, cooler, coconuts, blenders",
         [](TStoreState& s) {
             s = AllWords(0);
             s.fruits_amount01 = 3;
             s.fruits_amount02 = 1;
             s.ice_cream_st = 2;
             s.soda_st = 1;
             s.water_st = 2;
             // Brings 9:1:0 where the states without coconuts have 10:0:0.
             s.coconuts_amount = 1;
             s.blenders_amount = 2;
             s.drinks_amount = 1;
             s.ice_boxes_amount = 1;
             s.ice_box[0] = 4;
         },
         "29:0:0 30:0:0 31:0:0 14:0:0 0:1:0 2:1:0 3:1:0 26:0:0 4:2:0 5:3:0 6:1:0 9:1:0 27:0:0 16:1:0 20:0:0 21:0:0 "
         "22:0:0 28:0:0 23:4:0@1 24:0:0 24:0:1 24:0:3 25:1:0 25:1:1",
         0},
    };
    for (const Case& c : cases) {
        // Each case counts its own warnings.
        m_warnings.clear();
        TStoreState store;
        c.words(store);
        EXPECT_EQ(c.steps, Build(store)) << c.name;
        EXPECT_EQ(c.warnings, static_cast<int>(m_warnings.size())) << c.name;
    }
}

TEST_F(StationBuildTest, OutOfRangeLoopWordsAreNamedOnceEach) {
    TStoreState store = AllWords(0);
    store.drinks_amount = INT32_MAX;
    store.ice_boxes_amount = -7;
    Build(store);
    // The order is that of the build, drinks before ice boxes, and each text gives the value
    // found, the range and the number used.
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: TStationHolder: \"drinks_amount\" 2147483647 is outside 0 to 4; 4 are built",
                  "Warning: TStationHolder: \"ice_boxes_amount\" -7 is outside 0 to 2; 0 are built"}),
              m_warnings);
}

TEST_F(StationBuildTest, TheHolderListsWhatTheStepsMadeAndHoldsTheTrashBin) {
    m_makeObjects = true;
    // Build isn't used here because its holder is gone when it returns, and this test has to look
    // into a living one.
    TLevelSession::GetInstance()->GetStoreState() = AllWords(0);
    TStationHolder holder;
    std::string kinds;
    for (const auto& object : holder.GetObjects())
        kinds += (kinds.empty() ? "" : " ") + std::to_string(object->GetType()) + "/" +
                 std::to_string(object->GetIndex());
    EXPECT_EQ("29/0 30/0 31/0 14/0 0/0 26/0 5/0 6/0 27/0 10/0 20/0 21/0 22/0 28/0 23/0 24/0 24/1 24/3 25/0 25/1",
              kinds);
    ASSERT_NE(nullptr, holder.GetTrashBin());
    // The fifth entry is kind 0. The holder's trash bin must be that same object, not a second
    // one.
    EXPECT_EQ(holder.GetObjects()[4].get(), holder.GetTrashBin());
}

TEST_F(StationBuildTest, ALevelWithoutLinesOrWithoutItsElementBuildsNoTables) {
    // The session stays the one from SetUp. The holder looks for the lines when it is built, so
    // the new file, and the level number 0 below that has no element, take effect at the next
    // Build.
    SetLevelFile("<levels><level1 goal='10' level_time='60'/></levels>");
    EXPECT_EQ(std::string::npos, Build(AllWords(0)).find("24:"));
    StoreLevelNumber(0);
    const std::string steps = Build(AllWords(0));
    EXPECT_EQ(std::string::npos, steps.find("24:"));
    EXPECT_NE(std::string::npos, steps.find("25:1:0 25:1:1")) << "both monkey tables in every level";
}

} // namespace stationbuildtest
