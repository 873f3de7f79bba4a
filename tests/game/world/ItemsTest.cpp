// Items in the level's item holder, driven as the running session drives them: on the game
// timer of the test's clock, with a recorder in the hint holder's place. The coin chain, game
// mode 2, collection by pointer and by click, locks, passive stars and their merging, the
// pause, the level clock's hold, layers, and bad configuration, kinds and recorders.
#include "core/foundation/TDataElement.h"
#include "game/DrawnSprites.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/LevelFixture.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintItemEvent.h"
#include "game/core/level/TTaskHolder.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/world/items/TBonusStar.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace itemstest {

using OC50::TVec2;
using qzgametest::LevelFixture;

constexpr const char* kItemLevel = "<levels><level1 goal='100' expert='150' level_time='100'/></levels>";
// Two seconds of life, pulsing in the last half; a 40 px square around the position.
constexpr const char* kItemConfig =
    "<root><lvl1 bbox='-20,-20;20,-20;20,20;-20,20' hl_alpha='0.5' live_time='2' time_to_blink='0.5'/></root>";

constexpr const char* kItemFlightConfig =
    "<effects><positions money_item_end_pos='900,30' star_item_end_pos='960,30'/>"
    "<fx_item_collect speed='4000' start_scale='1' end_scale='1'/></effects>";

std::string Hex(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
    return text;
}

// Every item event as "<state> <kind in hex>"; a hook may act on it.
// The scale an item is drawn at: its pulse.
float DrawnScale(const TItem& item) { return item.GetSprite()->GetDrawSpec().matrix[0].x; }

class ItemRecorder : public THintEvents {
public:
    void OnObjectEvent(int32_t sourceKind, const void* record) override {
        ASSERT_EQ(THintItemEvent::kSourceKind, sourceKind);
        const auto& item = *static_cast<const THintItemEvent*>(record);
        ASSERT_EQ(0, item.first);
        static const char* const kStates[] = {"produced", "collected", "expired"};
        events.push_back(std::string(item.state >= 0 && item.state < 3 ? kStates[item.state] : "?") + " " +
                         Hex(item.itemKind));
        if (hook)
            hook(item);
    }
    std::vector<std::string> events;
    std::function<void(const THintItemEvent&)> hook;
};

class RecordingSession : public TAppLevelSession {
public:
    RecordingSession() { m_hintHolder = &recorder; }
    ~RecordingSession() override { m_hintHolder = nullptr; }
    ItemRecorder recorder;
};

class ItemsTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        // Written after the start-up load: the cache reads it again in place only once listed.
        Add("config/world01/o_item.xml", kItemConfig);
        // A collected item's flight to its counter, quick enough to end within a few frames.
        Add("config/fx_params.xml", kItemFlightConfig);
        Mount();
        TResourceManager::Destroy();
        TResourceManager::Create();
        TResourceManager::GetInstance()->QueueFolder("levels", true);
        TResourceManager::GetInstance()->LoadStep();
        SetLevelFile(kItemLevel);
        TLevelSession::SetCreator([]() -> TLevelSession* { return new RecordingSession(); });
        TLevelSession::Create();
        m_session = static_cast<RecordingSession*>(TLevelSession::GetInstance());
    }
    void TearDown() override {
        TLevelSession::DestroyInstance();
        TSpriteHolder::Destroy();
        LevelFixture::TearDown();
    }

    void SetItemConfig(const std::string& text) {
        Add("config/world01/o_item.xml", text);
        TResourceManager::GetInstance()->ReloadConfig();
    }
    TItemHolder& Items() { return *m_session->GetItemHolder(); }
    std::vector<std::string>& Events() { return m_session->recorder.events; }
    // A 16 ms frame of the holder alone, as the session steps it.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            Items().Update();
        }
    }
    std::string Kinds() {
        std::string text;
        for (const auto& item : Items().GetItems())
            text += (text.empty() ? "" : " ") + Hex(item->GetType());
        return text;
    }

    RecordingSession* m_session = nullptr;
};

TEST_F(ItemsTest, AnExtraCoinLeftAloneFallsToGoldSilverAndCopperAtItsSpotEachLivingAFullLife) {
    std::vector<float> livesAtBirth;
    m_session->recorder.hook = [&](const THintItemEvent& event) {
        if (event.state == TItem::kProduced)
            livesAtBirth.push_back(Items().GetItems().back()->GetLiveTime());
    };
    Items().AddItem(TItem::kCoinExtra, false, TVec2(100, 300));
    std::vector<int> expiries;
    for (int frame = 1; frame <= 1000 && !Items().IsEmpty(); ++frame) {
        const size_t before = Events().size();
        Step();
        for (size_t i = before; i < Events().size(); ++i)
            if (Events()[i].rfind("expired", 0) == 0)
                expiries.push_back(frame);
        for (const auto& item : Items().GetItems()) {
            EXPECT_EQ(100.0f, item->GetPosition().x);
            EXPECT_EQ(300.0f, item->GetPosition().y);
            EXPECT_EQ(300, item->GetLayer());
        }
    }
    EXPECT_EQ((std::vector<std::string>{"produced 1000", "produced 2000", "expired 1000", "produced 3000",
                                        "expired 2000", "produced 4000", "expired 3000", "expired 4000"}),
              Events());
    ASSERT_EQ(4u, expiries.size());
    EXPECT_EQ((std::vector<float>{2.0f, 2.0f, 2.0f, 2.0f}), livesAtBirth);
    // 2 s of 16 ms frames. The first coin came before the first frame; each next one comes in
    // the frame its predecessor went and is aged in that frame's walk already.
    EXPECT_NEAR(125, expiries[0], 1);
    for (size_t i = 1; i < expiries.size(); ++i)
        EXPECT_EQ(expiries[0] - 1, expiries[i] - expiries[i - 1]) << i;
    EXPECT_TRUE(Items().IsEmpty());
}

TEST_F(ItemsTest, TheCasualModesLiveHalfAgainAsLongWithTheSameBlinkTimeAndOtherModesDoNot) {
    struct Case {
        int mode;
        float life;
    } cases[] = {{0, 2.0f}, {1, 3.0f}, {2, 3.0f}, {3, 2.0f}, {99, 2.0f}, {-2, 2.0f}};
    for (const Case& c : cases) {
        TPlayerSettings::GetInstance()->SetGameMode(c.mode);
        TItem item(TVec2(0, 0), TItem::kFruit1);
        EXPECT_EQ(c.life, item.GetLiveTime()) << c.mode;
        EXPECT_EQ(0.5f, item.GetBlinkTime()) << c.mode;
    }
    // Set after an item is made, the mode leaves it as it is.
    TPlayerSettings::GetInstance()->SetGameMode(0);
    Items().AddItem(TItem::kFruit1, false, TVec2(0, 0));
    TPlayerSettings::GetInstance()->SetGameMode(2);
    EXPECT_EQ(2.0f, Items().GetFirstItem()->GetLiveTime());
}

TEST_F(ItemsTest, BadTimesInTheConfigurationEndInAFiniteLife) {
    struct Case {
        const char* config;
        float life, blink;
        // The first update: expired, pulsing.
        bool expires, pulses;
    } cases[] = {
        {"<root/>", 0.0f, 0.0f, true, true},
        {"<root><lvl2 live_time='5'/></root>", 0.0f, 0.0f, true, true},
        {"<root><lvl1 live_time='-3' time_to_blink='1'/></root>", 0.0f, 1.0f, true, true},
        {"<root><lvl1 live_time='nan' time_to_blink='nan'/></root>", 0.0f, 0.0f, true, true},
        {"<root><lvl1 live_time='inf' time_to_blink='-inf'/></root>", 0.0f, 0.0f, true, true},
        // A life past a minute is a minute: an item holds its level's end while it lies.
        {"<root><lvl1 live_time='1e30' time_to_blink='1'/></root>", 60.0f, 1.0f, false, false},
        {"<root><lvl1 live_time='2' time_to_blink='5'/></root>", 2.0f, 5.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        SetItemConfig(c.config);
        Events().clear();
        Items().AddItem(TItem::kFruit2, false, TVec2(10, 10));
        TItem& item = *Items().GetFirstItem();
        EXPECT_EQ(c.life, item.GetLiveTime());
        EXPECT_EQ(c.blink, item.GetBlinkTime());
        Step();
        EXPECT_EQ(c.expires, Items().IsEmpty());
        if (!c.expires) {
            EXPECT_EQ(c.pulses, DrawnScale(*Items().GetFirstItem()) != 1.0f);
            Items().GetFirstItem()->SetDone(true);
            Step();
        }
        EXPECT_EQ(c.expires ? 2u : 1u, Events().size());
    }
    // The largest finite life, half again in game mode 2, stays the largest float.
    SetItemConfig("<root><lvl1 live_time='3e38'/></root>");
    TPlayerSettings::GetInstance()->SetGameMode(2);
    EXPECT_TRUE(std::isfinite(TItem(TVec2(0, 0), 0x10).GetLiveTime()));
}

// Items have one look: a "lvl2" beside "lvl1" is no other grade of it but a name no reader knows.
TEST_F(ItemsTest, TheItemsFileHoldsOneLookAndAnotherGradeIsUnknown) {
    SetItemConfig("<root><lvl1 live_time='2'/><lvl2 live_time='5'/></root>");
    OC50::TDataReading reading;
    const TItem item(TVec2(0, 0), TItem::kFruit2);
    EXPECT_EQ(2.0f, item.GetLiveTime());
    std::vector<std::string> unknown;
    for (const OC50::TDataReading::TUnknown& name : reading.Unknown())
        unknown.push_back(name.name.CStr());
    EXPECT_EQ(unknown, std::vector<std::string>{"lvl2"});
}

TEST_F(ItemsTest, CoinsAndStarsAreCollectedByThePointerOthersOnlyHighlightedUntilAClick) {
    Items().AddItem(TItem::kCoinGold, false, TVec2(100, 100));
    Items().AddBonusStar(1, 0, 2, false, TVec2(200, 100));
    Items().AddItem(0x600 | 0x80000, false, TVec2(300, 100));
    Events().clear();
    TItem* drink = Items().GetItems()[2].get();
    EXPECT_FALSE(Items().UpdateHover(TVec2(110, 90)));
    EXPECT_FALSE(Items().UpdateHover(TVec2(185, 119)));
    EXPECT_TRUE(Items().UpdateHover(TVec2(300, 100)));
    EXPECT_EQ((std::vector<std::string>{"collected 2000", "collected 8000"}), Events());
    EXPECT_TRUE(qzgametest::OverlayOf(*drink->GetSprite())->IsVisible());
    EXPECT_FALSE(drink->IsDone());
    // The far point of a blocked level switches the highlight off.
    EXPECT_FALSE(Items().UpdateHover(TVec2(-1000, -1000)));
    EXPECT_FALSE(qzgametest::OverlayOf(*drink->GetSprite())->IsVisible());
    EXPECT_FALSE(Items().OnClick(TVec2(400, 100)));
    EXPECT_TRUE(Items().OnClick(TVec2(319, 81)));
    // A second click of the same frame finds the item gone: it is collected once.
    EXPECT_FALSE(Items().OnClick(TVec2(300, 100)));
    EXPECT_EQ((std::vector<std::string>{"collected 2000", "collected 8000", "collected 80600"}), Events());
    Step();
    EXPECT_TRUE(Items().IsEmpty());
}

TEST_F(ItemsTest, LockedAndPassiveItemsAreNeitherHighlightedNorCollected) {
    Items().AddItem(TItem::kCoinCopper, false, TVec2(100, 100));
    Items().LockAll();
    Items().AddItem(TItem::kCoinSilver, false, TVec2(100, 100));
    Items().AddItem(TItem::kFruit1, true, TVec2(100, 100));
    Events().clear();
    // Items added while the holder is locked arrive locked.
    for (const auto& item : Items().GetItems())
        EXPECT_TRUE(item->IsLocked());
    EXPECT_FALSE(Items().UpdateHover(TVec2(100, 100)));
    EXPECT_FALSE(Items().OnClick(TVec2(100, 100)));
    for (const auto& item : Items().GetItems()) {
        item->OnClick();
        EXPECT_FALSE(qzgametest::OverlayOf(*item->GetSprite())->IsVisible());
        EXPECT_FALSE(item->IsDone());
    }
    EXPECT_EQ((std::vector<std::string>{}), Events());
    Items().UnlockAll();
    // The coins go under the pointer; the passive fruit is not hit, so not even highlighted.
    EXPECT_FALSE(Items().UpdateHover(TVec2(100, 100)));
    EXPECT_FALSE(Items().OnClick(TVec2(100, 100)));
    EXPECT_EQ((std::vector<std::string>{"collected 4000", "collected 3000"}), Events());
    TItem& fruit = *Items().GetItems()[2];
    EXPECT_FALSE(fruit.IsDone());
    EXPECT_FALSE(qzgametest::OverlayOf(*fruit.GetSprite())->IsVisible());
    Items().LockAll();
    EXPECT_TRUE(fruit.IsLocked());
}

TEST_F(ItemsTest, StarsOfAGroupMergeIntoOneWhoseSizeGrowsWithTheGroup) {
    struct Case {
        int group;
        int32_t kind;
    } cases[] = {{1, TItem::kStarSmall}, {2, 0x10000}, {3, TItem::kStarBig}, {5, TItem::kStarBig}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        Events().clear();
        const TVec2 spot(500.5f, 260.25f);
        for (int i = 0; i < c.group; ++i) {
            Items().AddBonusStar(c.group, i, 3, i + 1 < c.group, spot);
            // The passive star waiting for its successor is not collected.
            if (i + 1 < c.group) {
                EXPECT_FALSE(Items().UpdateHover(spot));
            }
        }
        Step();
        ASSERT_EQ(Kinds(), Hex(c.kind));
        auto* star = dynamic_cast<TBonusStar*>(Items().GetFirstItem());
        ASSERT_NE(nullptr, star);
        EXPECT_EQ(c.group, star->GetGroupSize());
        EXPECT_EQ(c.group - 1, star->GetIndex());
        EXPECT_EQ(3, star->GetTable());
        // Each star announces itself; the absorbed ones go without an event.
        EXPECT_EQ(size_t(c.group), Events().size());
        EXPECT_FALSE(Items().UpdateHover(spot));
        EXPECT_EQ("collected " + Hex(c.kind), Events().back());
        Step();
        EXPECT_TRUE(Items().IsEmpty());
    }
    // Another table's or another spot's stars stay apart.
    Items().AddBonusStar(2, 0, 1, true, TVec2(10, 10));
    Items().AddBonusStar(2, 1, 2, false, TVec2(10, 10));
    Items().AddBonusStar(2, 1, 1, false, TVec2(10, 11));
    Step();
    EXPECT_EQ("8000 8000 8000", Kinds());
}

TEST_F(ItemsTest, FindStarTakesMinusOneForAnyNumberButNeverForThePosition) {
    Items().AddItem(TItem::kStarSmall, true, TVec2(40, 40));
    Items().AddBonusStar(4, 2, -1, false, TVec2(40, 40));
    Items().AddBonusStar(4, 1, 0, true, TVec2(40, 40));
    Items().AddBonusStar(4, 2, 1, true, TVec2(40, 40));
    TItem* third = Items().GetItems()[2].get();
    TItem* fourth = Items().GetItems()[3].get();
    EXPECT_EQ(third, Items().FindStar(TVec2(40, 40), -1, -1, -1));
    EXPECT_EQ(fourth, Items().FindStar(TVec2(40, 40), -1, 2, -1));
    EXPECT_EQ(fourth, Items().FindStar(TVec2(40, 40), 4, -1, 1));
    EXPECT_EQ(nullptr, Items().FindStar(TVec2(40, 40), 3, -1, -1));
    EXPECT_EQ(nullptr, Items().FindStar(TVec2(-1, -1), -1, -1, -1));
    EXPECT_EQ(nullptr, Items().FindStar(TVec2(NAN, NAN), -1, -1, -1));
    EXPECT_EQ(nullptr, Items().FindStar(TVec2(40, 40.001f), -1, -1, -1));
}

TEST_F(ItemsTest, ThePauseAndTheHeldLevelClockStopAgeingAndThePulseRestartsWhereItStood) {
    Items().AddItem(TItem::kFruit1, false, TVec2(0, 0));
    TItem& item = *Items().GetFirstItem();
    Step(100);
    EXPECT_GT(DrawnScale(item), 1.0f);
    const float life = item.GetLiveTime(), scale = DrawnScale(item);
    m_session->SetPaused(true);
    Step(20);
    EXPECT_EQ(life, item.GetLiveTime());
    EXPECT_EQ(scale, DrawnScale(item));
    m_session->SetPaused(false);
    m_session->GetTaskHolder()->StopClock();
    Step(20);
    EXPECT_EQ(life, item.GetLiveTime());
    EXPECT_EQ(scale, DrawnScale(item));
    m_session->GetTaskHolder()->ResumeClock();
    Step();
    EXPECT_FLOAT_EQ(scale + 0.016f * 0.85f, DrawnScale(item));
    // Swells to 1.15, then shrinks to 0.85 and swells again.
    float low = 2.0f, high = 0.0f;
    for (int i = 0; i < 20; ++i) {
        Step();
        low = std::min(low, DrawnScale(item));
        high = std::max(high, DrawnScale(item));
    }
    EXPECT_EQ(1.15f, high);
    EXPECT_LT(low, 1.15f);
    EXPECT_EQ(DrawnScale(item), item.GetSprite()->GetDrawSpec().matrix[1].y) << "the same both ways";
}

TEST_F(ItemsTest, LayersSaturateAndAHeldItemLiesAtItsHeightACarriedOneTwoHundredInFront) {
    struct Case {
        float y;
        int32_t held, carried;
    } cases[] = {
        {300.7f, 300, 500},      {-20.5f, -20, 180},  {NAN, 0, 200},
        {1e30f, INT_MAX, INT_MAX}, {-1e30f, INT_MIN, INT_MIN + 200}, {2147483520.0f, 2147483520, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        TItem carried(TVec2(5, c.y), TItem::kCoconut);
        EXPECT_EQ(c.carried, carried.GetLayer());
        EXPECT_EQ(c.carried, carried.GetSprite()->GetLayer());
        Items().AddItem(TItem::kCoconut, false, TVec2(5, c.y));
        TItem& held = *Items().GetItems().back();
        EXPECT_EQ(c.held, held.GetLayer());
        EXPECT_EQ(c.held, held.GetSprite()->GetLayer());
    }
}

TEST_F(ItemsTest, KindsOutsideTheTableHaveNoPictureAndBehaveByTheirBits) {
    struct Case {
        int32_t kind;
        bool collectedByPointer;
    } cases[] = {{0, false}, {-1, true}, {0x7FFFFFFF, true}, {0x1F000, true}, {0x100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.kind));
        Items().AddItem(c.kind, false, TVec2(50, 50));
        TItem& item = *Items().GetItems().back();
        EXPECT_EQ(nullptr, item.GetSprite()->GetTexture());
        EXPECT_EQ(!c.collectedByPointer, Items().UpdateHover(TVec2(50, 50)));
        EXPECT_EQ(c.collectedByPointer, item.IsDone());
        Items().OnClick(TVec2(50, 50));
        EXPECT_TRUE(item.IsDone());
        Step();
        EXPECT_TRUE(Items().IsEmpty());
    }
}

TEST_F(ItemsTest, ContainsKnowsThatVeryItemNotAnAddressANewItemReuses) {
    Items().AddItem(TItem::kFruit1, false, TVec2(0, 0));
    const TItem* first = Items().GetFirstItem();
    const uint64_t serial = first->GetSerial();
    EXPECT_TRUE(Items().Contains(serial));
    Items().OnClick(TVec2(0, 0));
    Step();
    // Made and deleted until one comes at the old address, as an allocator may reuse it.
    const TItem* again = nullptr;
    for (int i = 0; i < 100 && again != first; ++i) {
        if (again)
            Items().GetItems().back()->SetDone(true);
        Items().AddItem(TItem::kFruit1, false, TVec2(0, 0));
        again = Items().GetItems().back().get();
    }
    Step();
    EXPECT_TRUE(Items().Contains(Items().GetFirstItem()->GetSerial()));
    EXPECT_FALSE(Items().Contains(serial));
}

TEST_F(ItemsTest, ACollectedCoinDoesNotExpireIntoAnotherCoin) {
    Items().AddItem(TItem::kCoinGold, false, TVec2(0, 0));
    Step(124);
    ASSERT_LT(Items().GetFirstItem()->GetLiveTime(), 0.016f);
    EXPECT_FALSE(Items().UpdateHover(TVec2(0, 0)));
    Step();
    EXPECT_TRUE(Items().IsEmpty());
    EXPECT_EQ((std::vector<std::string>{"produced 2000", "collected 2000"}), Events());
}

TEST_F(ItemsTest, ARecorderThatAddsItemsWhileCalledSeesThemAgedInTheSameWalk) {
    // Each expiry of the first generation drops a coin; each produced fruit, up to 50, another fruit.
    int produced = 0;
    m_session->recorder.hook = [&](const THintItemEvent& event) {
        if (event.state == TItem::kExpired && event.itemKind == TItem::kFruit1)
            Items().AddItem(TItem::kCoinCopper, false, TVec2(1, 1));
        if (event.state == TItem::kProduced && event.itemKind == TItem::kFruit1 && ++produced < 50)
            Items().AddItem(TItem::kFruit1, false, TVec2(2, 2));
        if (event.state == TItem::kCollected)
            Items().UpdateHover(TVec2(1, 1));
    };
    Items().AddItem(TItem::kFruit1, false, TVec2(2, 2));
    EXPECT_EQ(50u, Items().GetItems().size());
    Step(124);
    EXPECT_EQ(50u, Items().GetItems().size());
    Step();
    // Every fruit went and its coin was aged in the same walk.
    ASSERT_EQ(50u, Items().GetItems().size());
    for (const auto& item : Items().GetItems()) {
        EXPECT_EQ(TItem::kCoinCopper, item->GetType());
        EXPECT_FLOAT_EQ(2.0f - 0.016f, item->GetLiveTime());
    }
    // Collecting a coin hover-tests again from inside the event: each coin is collected once.
    Events().clear();
    EXPECT_FALSE(Items().UpdateHover(TVec2(1, 1)));
    EXPECT_EQ(50u, Events().size());
    Step();
    EXPECT_TRUE(Items().IsEmpty());
}

TEST_F(ItemsTest, TenThousandItemsAgeAndGoInOneWalk) {
    for (int i = 0; i < 10000; ++i)
        Items().AddItem(i % 2 ? TItem::kCoinCopper : TItem::kFruit2, false, TVec2(float(i % 1000), float(i / 10)));
    EXPECT_EQ(10000u, Items().GetItems().size());
    Step(125);
    EXPECT_TRUE(Items().IsEmpty());
    EXPECT_EQ(20000u, Events().size());
    EXPECT_EQ(nullptr, Items().GetFirstItem());
}

TEST_F(ItemsTest, WithoutTheResourceManagerNothingIsAddedAndTheSpritesLeaveTheRegistryWithTheirItems) {
    Items().AddItem(TItem::kFruit1, false, TVec2(0, 0));
    std::weak_ptr<TSpriteHL> sprite = Items().GetFirstItem()->GetSprite();
    TLevelSession::DestroyInstance();
    EXPECT_TRUE(sprite.expired());
    TResourceManager::Destroy();
    TItemHolder holder;
    holder.AddItem(TItem::kFruit1, false, TVec2(0, 0));
    holder.AddBonusStar(1, 0, 0, false, TVec2(0, 0));
    EXPECT_TRUE(holder.IsEmpty());
    // A carried item outlives the registry at shutdown.
    auto carried = std::make_unique<TItem>(TVec2(0, 0), TItem::kFruit1);
    TSpriteHolder::Destroy();
    carried.reset();
}

TEST(ItemKindTest, FruitPipeAndIceTestsAndStateNames) {
    struct Case {
        int32_t kind;
        bool fruit, pipe, ice;
    } cases[] = {
        {0x10, true, false, false},        {0x20, true, false, false},      {0x30, false, false, false},
        {0x40, false, true, false},        {0x40 | 0x20000, false, false, false}, {0x50, false, false, false},
        {0x80, false, true, false},        {0x100 | 0x40000, false, false, false}, {0x200, false, true, true},
        {0x800 | 0x80000, false, true, false}, {0x600 | 0x60000, false, false, true}, {0x1, false, false, false},
        {-1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.kind));
        EXPECT_EQ(c.fruit, TItem::IsFruit(c.kind));
        EXPECT_EQ(c.pipe, TItem::CanTakePipe(c.kind));
        EXPECT_EQ(c.ice, TItem::CanTakeIce(c.kind));
    }
    EXPECT_EQ(0, TItem::ParseState(OC50::TString("produced")));
    EXPECT_EQ(1, TItem::ParseState(OC50::TString("collected")));
    EXPECT_EQ(2, TItem::ParseState(OC50::TString("expired")));
    for (const char* other : {"", "Expired", "collected ", "3"})
        EXPECT_EQ(3, TItem::ParseState(OC50::TString(other)));
}

} // namespace itemstest

namespace itemstest {

TEST_F(ItemsTest, TheSessionRoutesClicksAndThePointerToItsItemsAndWaitsForThemToEnd) {
    Items().AddItem(TItem::kFruit1, false, TVec2(100, 100));
    Items().AddItem(TItem::kCoinGold, false, TVec2(200, 100));
    m_session->GetTaskHolder()->EndTime();
    // Blocked input: the far point, no highlight, no click.
    m_session->SetInputBlocked(true);
    m_session->SetMousePosition(OC50::TPoint(200, 100));
    Frame();
    m_session->Update();
    m_session->OnMouseDown(OC50::TPoint(100, 100));
    EXPECT_EQ(2u, Items().GetItems().size());
    EXPECT_FALSE(m_session->HasLevelEnded()) << "items left keep the level open";
    m_session->SetInputBlocked(false);
    m_session->SetPaused(true);
    EXPECT_TRUE(Items().IsPaused());
    Frame();
    m_session->Update();
    // The pointer collects the coin in a pause too; the paused holder deletes it later.
    EXPECT_TRUE(Items().GetItems()[1]->IsDone());
    EXPECT_EQ(2u, Items().GetItems().size());
    m_session->OnMouseDown(OC50::TPoint(100, 100));
    EXPECT_EQ((std::vector<std::string>{"produced 10", "produced 2000", "collected 2000", "collected 10"}), Events());
    m_session->SetPaused(false);
    EXPECT_FALSE(Items().IsPaused());
    Frame();
    m_session->Update();
    EXPECT_TRUE(Items().IsEmpty());
    // The collected items' flights and their rising values hold the level until they are over.
    int frames = 0;
    while (!m_session->HasLevelEnded() && frames < 100) {
        EXPECT_FALSE(m_session->GetEffectHolder()->IsIdle());
        ++frames;
        Frame(100);
        m_session->Update();
    }
    EXPECT_TRUE(m_session->HasLevelEnded());
    EXPECT_TRUE(m_session->GetEffectHolder()->IsIdle());
    EXPECT_GT(frames, 1);
}

} // namespace itemstest
