// The dog in a running level session: it sits at its start point with its sit pauses, collects
// the items of the bar in the item holder's order from the walk point nearest to each, turns when
// the player takes its target, runs home and sits; its speed grade, the level's "dog" attribute,
// and the configurations it must survive.
#include "core/foundation/log.h"
#include "core/sprites/TAnimatedSprite.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/world/LevelPlayFixture.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TDog.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace dogtest {

using OC50::TVec2;
using qzgametest::LevelPlayFixture;

constexpr const char* kDogConfig = R"(<root bbox="-20,-30;20,-30;20,0;-20,0" shadow_offset="0,2" shadow_layer="-1"
    speed="100" speed_upg01="150" speed_upg02="200" time_sit_range="1,2" num_sit_animations="3"/>)";

// The dog starts between two branches: east to 700,500 and on north to 700,300; north to 500,300.
constexpr const char* kDogPath = R"(<root points_quantity="5"><points>
  <p x="500" y="500"><properties name="dog_start"/></p>
  <p x="700" y="500"><properties name="east"/></p>
  <p x="500" y="300"><properties name="north"/></p>
  <p x="700" y="300"><properties name="corner"/></p>
  <p x="300" y="500"><properties name="character_start"/></p></points>
  <links><l p1="0" p2="1"/><l p1="0" p2="2"/><l p1="1" p2="3"/><l p1="0" p2="4"/></links></root>)";

class DogTest : public LevelPlayFixture {
protected:
    void SetUp() override {
        LevelPlayFixture::SetUp();
        Add("config/c_dog.xml", kDogConfig);
        Add("config/c_customers.xml", "<root><tables_pos/></root>");
        Add("config/items_costs.xml", "<root soda='10'/>");
        Add("config/world01/o_item.xml", "<root><lvl1 live_time='100'/></root>");
        Add("config/world01/path.xml", kDogPath);
        Mount();
        ReadConfiguration();
        WatchWarnings({"Warning: TDog", "Warning: TCharacter:", "Warning: config/c_dog.xml"});
    }
    void TearDown() override {
        EndLevelPlay();
        LevelPlayFixture::TearDown();
    }

    void StartLevel(const char* dog = "1") {
        TLevelSession::DestroyInstance();
        m_warnings.clear();
        SetLevelFile(std::string("<levels><level1 goal='1000' expert='2000' level_time='100' dog='") + dog +
                     "'/></levels>");
        TLevelSession::SetCreator([]() -> TLevelSession* { return new TAppLevelSession(); });
        TLevelSession::Create();
    }
    TDog* Dog() { return TLevelSession::GetInstance()->GetCharacterHolder()->GetDog(); }
    TItemHolder& Items() { return *TLevelSession::GetInstance()->GetItemHolder(); }
    // A soda lying at the point; answers its serial.
    uint64_t Drop(TVec2 at) {
        Items().AddItem(2, false, at);
        return Items().GetItems().back()->GetSerial();
    }
    std::string Route() {
        std::string text;
        for (const TVec2& point : Dog()->GetRoute())
            text += std::to_string(int(point.x)) + "," + std::to_string(int(point.y)) + " ";
        return text;
    }
};

TEST_F(DogTest, TheDogCollectsTheItemsInTheHoldersOrderAndSitsAgainAtItsStart) {
    StartLevel();
    TDog* dog = Dog();
    ASSERT_NE(nullptr, dog);
    EXPECT_EQ(TDog::kType, dog->GetType());
    EXPECT_EQ(TVec2(500, 500), dog->GetPosition());
    EXPECT_EQ(500, dog->GetLayer());
    EXPECT_EQ(TDog::kSit, dog->GetAction());
    Step(5);
    // Listed first, though farther: the soda by the corner, then the one north.
    const uint64_t first = Drop(TVec2(710, 290));
    const uint64_t second = Drop(TVec2(505, 310));
    Step();
    EXPECT_EQ(TDog::kRun, dog->GetAction());
    EXPECT_EQ(first, dog->GetTargetSerial());
    // From where it sits: its place leads the route, as no axis-parallel leg holds a point.
    EXPECT_EQ("500,500 700,500 700,300 ", Route());
    // 400 px at 100 px a second; each point reached takes a frame of its own (the rest of a
    // frame's way is not carried into the next leg).
    const int reached = FramesUntil([&] { return !Items().Contains(first); }, 50);
    EXPECT_GE(reached, 40);
    EXPECT_LE(reached, 44);
    EXPECT_TRUE(Items().Contains(second));
    // The item it collected is deleted at the end of that frame; the next one is the target.
    Step();
    EXPECT_EQ(second, dog->GetTargetSerial());
    // Back the way it came and north: 600 px.
    ASSERT_GT(FramesUntil([&] { return !Items().Contains(second); }, 70), 55);
    EXPECT_EQ(TVec2(500, 300), dog->GetPosition());
    ASSERT_GT(FramesUntil([&] { return dog->GetAction() == TDog::kSit; }, 30), 15);
    EXPECT_EQ(TVec2(500, 500), dog->GetPosition());
    EXPECT_EQ(0u, dog->GetTargetSerial());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(DogTest, WhenItsTargetIsTakenItTurnsFromThePointItWasRunningTo) {
    struct Case {
        const char* name;
        bool another;  // a second item lies north-east, beyond the point it runs to
        const char* route;
    };
    const Case cases[] = {
        // Nothing left: on to where it was running, then back to its start.
        {"none left", false, "700,500 500,500 "},
        {"the next one past the point", true, "700,500 700,300 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartLevel();
        const uint64_t target = Drop(TVec2(705, 505));
        Step(11);
        ASSERT_EQ(target, Dog()->GetTargetSerial());
        EXPECT_EQ("700,500 ", Route());
        const uint64_t next = c.another ? Drop(TVec2(705, 295)) : 0;
        // The player takes it; the holder deletes it at the end of the next frame, and the dog
        // sees it gone in the one after.
        Items().GetFirstItem()->OnClick();
        Step(2);
        EXPECT_EQ(c.route, Route());
        EXPECT_EQ(next, Dog()->GetTargetSerial());
        EXPECT_EQ(TDog::kRun, Dog()->GetAction()) << "no sit pause on the way";
    }
}

TEST_F(DogTest, AFarItemIsCollectedFromTheNearestPointAndANewItemIsNeverTakenForACollectedOne) {
    StartLevel();
    const uint64_t far = Drop(TVec2(2000, 2000));
    ASSERT_GT(FramesUntil([&] { return !Items().Contains(far); }, 100), 0);
    EXPECT_EQ(TVec2(700, 500), Dog()->GetPosition()) << "the walk point nearest to it";
    // Running home, it turns for a new item at once, without a pause.
    Step(5);
    ASSERT_EQ(0u, Dog()->GetTargetSerial());
    const uint64_t late = Drop(TVec2(500, 290));
    Step();
    EXPECT_EQ(late, Dog()->GetTargetSerial());
    EXPECT_EQ(TDog::kRun, Dog()->GetAction());
    // Its target collected by the player and a new item dropped in the same frame: the new one
    // is another item, run to afresh, not collected where the old one lay.
    Items().GetFirstItem()->OnClick();
    const uint64_t fresh = Drop(TVec2(700, 510));
    Step(2);
    EXPECT_TRUE(Items().Contains(fresh));
    EXPECT_EQ(fresh, Dog()->GetTargetSerial());
    ASSERT_GT(FramesUntil([&] { return !Items().Contains(fresh); }, 100), 0);
    EXPECT_EQ(TVec2(700, 500), Dog()->GetPosition());
}

TEST_F(DogTest, TheSpeedFollowsTheFifthCollectionAndTheLevelAttributeDecidesWhetherThereIsADog) {
    // Grade 3 names a speed the file lacks: its "speed" (named); a stored 9 reads as grade 3.
    const std::pair<int, float> grades[] = {{0, 100.0f}, {1, 150.0f}, {2, 200.0f}, {3, 100.0f}, {9, 100.0f}};
    for (const auto& [grade, speed] : grades) {
        SetCollectionItem(4, grade);
        StartLevel();
        EXPECT_FLOAT_EQ(speed, Dog()->GetSpeed()) << grade;
    }
    SetCollectionItem(4, 0);
    for (const char* dog : {"", "0", "-1", "dog", "1", "7"}) {
        StartLevel(dog);
        EXPECT_EQ(std::atoi(dog) > 0, Dog() != nullptr) << dog;
    }
}

TEST_F(DogTest, SitPausesLastARandomTimeOfTheRangeAndTheSitAnimationsFollowASeededSequence) {
    TGlobals::GetInstance()->GetRandom().Seed(7);
    StartLevel();
    TDog* dog = Dog();
    std::string indexes = std::to_string(dog->GetSitIndex());
    for (int i = 0; i < 11; ++i) {
        dog->SetState(TDog::kSit);
        EXPECT_GE(dog->GetSitTimer(), 1.0f);
        EXPECT_LT(dog->GetSitTimer(), 2.0f);
        indexes += " " + std::to_string(dog->GetSitIndex());
    }
    // In turn, wrapping at 3, with a random jump each time the jump index comes round (the
    // bartender, built before the dog, has drawn first).
    EXPECT_EQ("1 2 3 1 2 3 2 3 1 2 3 1", indexes);
    // The pause runs down, the animation plays once (none in this tree), and the next pause
    // starts.
    const float pause = dog->GetSitTimer();
    const int down = FramesUntil([&] { return dog->GetSitTimer() < 0.0f; }, 25);
    EXPECT_GE(down, int(pause * 10.0f));
    EXPECT_LE(down, int(pause * 10.0f) + 1);
    EXPECT_EQ(1, FramesUntil([&] { return dog->GetSitTimer() >= 1.0f; }, 5));
    EXPECT_EQ(TDog::kSit, dog->GetAction());
}

TEST_F(DogTest, ConfigurationsItMustSurvive) {
    struct Case {
        const char* name;
        const char* config;
        const char* warning;  // "" for none
        int32_t count;
        float low, high;  // the sit pause's bounds
    };
    const Case cases[] = {
        {"no sit animations", R"(<root speed="100" time_sit_range="1,2" num_sit_animations="0"/>)",
         "Warning: config/c_dog.xml: root \"num_sit_animations\" is \"0\"; 1 is used (1..16)", 1, 1.0f, 2.0f},
        {"fewer than none", R"(<root speed="100" time_sit_range="1,2" num_sit_animations="-2"/>)",
         "Warning: config/c_dog.xml: root \"num_sit_animations\" is \"-2\"; 1 is used (1..16)", 1, 1.0f, 2.0f},
        {"reversed range", R"(<root speed="100" time_sit_range="4,2" num_sit_animations="2"/>)", "", 2, 2.0f, 4.0f},
        {"range no number", R"(<root speed="100" time_sit_range="nan,inf" num_sit_animations="2"/>)",
         "Warning: config/c_dog.xml: root \"time_sit_range\" is \"nan,inf\"; 0,0 is used (0..3600)", 2, 0.0f, 0.0f},
        {"no root", "<dog/>", "Warning: TDog: config/c_dog.xml has no \"root\" element; the dog sits", 1, 0.0f,
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add("config/c_dog.xml", c.config);
        TResourceManager::GetInstance()->ReloadConfig();
        StartLevel();
        EXPECT_EQ(c.warning[0] ? std::vector<std::string>{c.warning} : std::vector<std::string>{}, m_warnings);
        EXPECT_EQ(c.count, Dog()->GetSitPauses().GetCount());
        EXPECT_GE(Dog()->GetSitTimer(), c.low);
        EXPECT_LE(Dog()->GetSitTimer(), c.high);
        EXPECT_GE(Dog()->GetSitIndex(), 1);
        EXPECT_LE(Dog()->GetSitIndex(), c.count);
        Step(30);
    }
    // Speed 0 would keep it on its way for good: it runs at the slowest speed (named) and gets
    // there.
    Add("config/c_dog.xml", R"(<root speed="0" time_sit_range="1,2" num_sit_animations="1"/>)");
    TResourceManager::GetInstance()->ReloadConfig();
    StartLevel();
    EXPECT_EQ(float(TCharacter::kWalkSpeed.low), Dog()->GetSpeed());
    const uint64_t item = Drop(TVec2(700, 500));
    ASSERT_GT(FramesUntil([&] { return !Items().Contains(item); }, 100), 0);
    // A path without "dog_start": it sits at 0,0 and still collects.
    Add("config/c_dog.xml", kDogConfig);
    std::string path(kDogPath);
    path.replace(path.find("dog_start"), 9, "dog_place");
    Add("config/world01/path.xml", path);
    TResourceManager::GetInstance()->ReloadConfig();
    StartLevel();
    EXPECT_EQ(TVec2(0, 0), Dog()->GetPosition());
    const uint64_t near = Drop(TVec2(500, 500));
    ASSERT_GT(FramesUntil([&] { return !Items().Contains(near); }, 200), 0);
}

} // namespace dogtest
