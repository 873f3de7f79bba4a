// The level's effect holder in a level started through the game's own path: it is built with the
// session and reads the table points, its factories build their effects where the file places
// them, bad tables and counts make nothing, a completed task shows its banner and sends its
// piasters flying, and the level does not end while an effect lives (the time-up banner starts
// as it ends).
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/level/TLevelTask.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/store_config.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/flying/TFXCollectItem.h"
#include "game/effects/flying/TFXDropItem.h"
#include "game/effects/flying/TFXDropStar.h"
#include "game/effects/flying/TFXFlyGraphics.h"
#include "game/effects/flying/TFXFlyText.h"
#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/fx/TFXLuaEffect.h"
#include "game/effects/flying/TFXProduceItem.h"
#include "game/effects/flying/TFXProduceStar.h"
#include "game/effects/banners/TFXTimedSystem.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "platform/os/os_clock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace effectholdertest {

using namespace qzgametest;
using OC50::TVec2;

TEffectHolder& Holder() { return *TAppLevelSession::Get()->GetEffectHolder(); }

// The effects the call adds to the holder.
template <typename F> std::vector<TFXGameEffect*> Added(F&& call) {
    const size_t before = Holder().GetEffects().size();
    call();
    std::vector<TFXGameEffect*> added(Holder().GetEffects().begin(), Holder().GetEffects().end());
    added.erase(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(before));
    return added;
}

template <typename T> std::vector<T*> OfType(const std::vector<TFXGameEffect*>& effects) {
    std::vector<T*> found;
    for (TFXGameEffect* effect : effects)
        if (auto* typed = dynamic_cast<T*>(effect))
            found.push_back(typed);
    return found;
}

void ExpectAt(TVec2 expected, TVec2 actual, const std::string& what) {
    EXPECT_EQ(expected.x, actual.x) << what;
    EXPECT_EQ(expected.y, actual.y) << what;
}

std::atomic<uint64_t> gHolderNow{0};

// Every frame 16 ms from now on, however fast the frames run.
bool NextHolderFrame() {
    gHolderNow += 16;
    return true;
}

// Into a level, its play started on the test's clock, the pointer away from everything.
void AddPlaySteps(Probe& probe) {
    AddLevelSteps(probe);
    probe.steps.push_back([] {
        gHolderNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gHolderNow.load(); });
        LuaDo("SendGameMessage('gameplay')");
        SendMouseMove(10, 10);
        return true;
    });
}

class EffectHolderTest : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        GameRun::TearDown();
    }
};

TEST_F(EffectHolderTest, FactoriesPlaceTheirEffectsFromTheFileAndBadCallsMakeNothing) {
    Probe probe;
    bool checked = false;
    AddPlaySteps(probe);
    probe.steps.push_back([&] {
        TAppLevelSession* session = TAppLevelSession::Get();
        EXPECT_NE(nullptr, session->GetEffectHolder());
        if (!session->GetEffectHolder())
            return true;
        TEffectHolder& holder = Holder();
        EXPECT_EQ(static_cast<TFXEffectReceiver*>(&holder), TFXHandOver::GetLevelEffects());
        // Drops lean towards the screen's middle: x = 512 keeps the offset, 512.5 negates it.
        struct DropCase { int32_t kind; float x; TVec2 offset; };
        for (const DropCase& c : {DropCase{0x2000, 512.0f, TVec2(40, 70)}, DropCase{0x2000, 512.5f, TVec2(-40, 70)},
                                  DropCase{0x10000, 100.0f, TVec2(30, 70)}, DropCase{0x10000, 900.0f, TVec2(-30, 70)},
                                  DropCase{7, 600.0f, TVec2(-40, 70)}}) {
            const std::string what = "drop of " + std::to_string(c.kind) + " at " + std::to_string(c.x);
            const auto added = OfType<TFXDropItem>(Added([&] { holder.AddDropItemFx(c.kind, TVec2(c.x, 300)); }));
            EXPECT_EQ(1u, added.size()) << what;
            if (added.size() == 1)
                ExpectAt(TVec2(c.x + c.offset.x, 300 + c.offset.y), added[0]->GetEnd(), what);
        }

        // Stars: capped by "max_star_amount" (3), all landing on one point; none for a count of
        // 0 or less or a huge one beyond the cap.
        struct StarCase { int32_t count; int32_t table; size_t produced; size_t dropped; TVec2 end; };
        for (const StarCase& c : {StarCase{5, 1, 3, 0, TVec2(440, 358)}, StarCase{2, 0, 2, 0, TVec2(260, 358)},
                                  StarCase{1000, 4, 3, 0, TVec2(530, 468)}, StarCase{0, 1, 0, 0, TVec2()},
                                  StarCase{-2, 1, 0, 0, TVec2()}, StarCase{4, -1, 0, 3, TVec2(570, 370)},
                                  StarCase{4, 5, 0, 3, TVec2(570, 370)}}) {
            const std::string what = "stars " + std::to_string(c.count) + " for table " + std::to_string(c.table);
            const auto added = Added([&] { holder.AddStarProduceFx(c.count, TVec2(600, 300), c.table); });
            EXPECT_EQ(c.produced + c.dropped, added.size()) << what;
            EXPECT_EQ(c.produced, OfType<TFXProduceStar>(added).size()) << what;
            EXPECT_EQ(c.dropped, OfType<TFXDropStar>(added).size()) << what;
            for (TFXGameEffect* star : added)
                ExpectAt(c.end, static_cast<TFXMoveImage*>(star)->GetEnd(), what);
        }

        // Combos: the count alone picks the banner; its "text" shows the count.
        for (int32_t count = -3; count <= 7; ++count) {
            const auto added = OfType<TFXFlyGraphics>(Added([&] { holder.AddComboFx(1, count, TVec2(400, 300)); }));
            EXPECT_EQ(count == 0 || count == 1 ? 0u : 1u, added.size()) << "combo " << count;
            if (added.size() == 1 && added[0]->GetGraphics()) {
                TSpriteSystemElement* text = added[0]->GetGraphics()->FindElement(OC50::TString("text"));
                EXPECT_NE(nullptr, text) << "combo " << count;
            }
        }

        // Money at a table: its image and text; no table, nothing.
        for (int32_t table : {-1, 5, 100})
            EXPECT_TRUE(Added([&] { holder.AddMoneyCollectFx(10, table); }).empty()) << "money at " << table;
        const auto money = Added([&] { holder.AddMoneyCollectFx(10, 4); });
        EXPECT_EQ(2u, money.size());
        EXPECT_EQ(1u, OfType<TFXFlyText>(money).size());
        for (TFXFlyText* text : OfType<TFXFlyText>(money))
            ExpectAt(TVec2(530, 418), text->GetPosition(), "money text, table 5");

        // Collected items: the piaster flies from its own start point, a coin to the money
        // counter, a star to the bonus counter.
        struct CollectCase { int32_t kind; TVec2 start; TVec2 end; };
        for (const CollectCase& c : {CollectCase{0x100000, TVec2(512, 384), TVec2(720, 30)},
                                     CollectCase{0x3000, TVec2(100, 100), TVec2(900, 30)},
                                     CollectCase{0x18000, TVec2(100, 100), TVec2(960, 30)},
                                     CollectCase{0x40, TVec2(100, 100), TVec2()}}) {
            const std::string what = "collect " + std::to_string(c.kind);
            const auto added = Added([&] { holder.AddItemCollectFx(c.kind, 1, TVec2(100, 100), 0.0f); });
            EXPECT_EQ(3u, added.size()) << what;
            const auto flights = OfType<TFXCollectItem>(added);
            EXPECT_EQ(1u, flights.size()) << what;
            for (TFXCollectItem* flight : flights) {
                ExpectAt(c.start, flight->GetStart(), what);
                ExpectAt(c.end, flight->GetEnd(), what);
            }
        }

        // Coins a customer pays: a table's point, or where they start without a table.
        struct CoinCase { bool salute; int32_t table; TVec2 end; };
        for (const CoinCase& c : {CoinCase{false, 0, TVec2(300, 368)}, CoinCase{true, 0, TVec2(220, 368)},
                                  CoinCase{true, 4, TVec2(490, 478)}, CoinCase{false, 7, TVec2(200, 250)},
                                  CoinCase{true, -1, TVec2(200, 250)}}) {
            const std::string what = std::string(c.salute ? "salute" : "tip") + " coin, table " + std::to_string(c.table);
            const auto added = OfType<TFXProduceItem>(Added([&] {
                if (c.salute)
                    holder.ProduceCoin(0x2000, TVec2(200, 250), c.table);
                else
                    holder.ProduceBonusCoin(0x2000, TVec2(200, 250), c.table);
            }));
            EXPECT_EQ(1u, added.size()) << what;
            for (TFXProduceItem* coin : added)
                ExpectAt(c.end, coin->GetEnd(), what);
        }

        // Lua effects: fruit 7 and 8 only, both moods.
        for (int32_t type : {6, 7, 8, 9})
            EXPECT_EQ(type == 7 || type == 8 ? 1u : 0u,
                      OfType<TFXLuaEffect>(Added([&] { holder.AddFruitGatherFx(type, TVec2(300, 300), 10); })).size())
                << "fruit " << type;
        EXPECT_EQ(1u, OfType<TFXLuaEffect>(Added([&] { holder.AddMoodUpFx(TVec2(300, 300), 4000); })).size());
        EXPECT_EQ(1u, OfType<TFXLuaEffect>(Added([&] { holder.AddMoodDownFx(TVec2(300, 300), 4000); })).size());

        // A task of cost 3: three piasters from their start point.
        const int32_t kind = GetTaskKindByName("level_score");
        EXPECT_EQ(3, GetTaskCost(kind));
        const auto piasters =
            OfType<TFXCollectItem>(Added([&] { holder.AddTaskCompletedFx(TVec2(512, 384), TLevelTask(kind, 1, 1, true)); }));
        EXPECT_EQ(3u, piasters.size());
        for (TFXCollectItem* piaster : piasters)
            ExpectAt(TVec2(512, 384), piaster->GetStart(), "task piaster");
        EXPECT_FALSE(holder.IsIdle());
        checked = true;
        return true;
    });
    // Every effect ends and goes, ghosts too.
    probe.steps.push_back([&] { return NextHolderFrame() && Holder().IsIdle(); });
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_TRUE(checked);
    const std::string log = Log();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("Warning: AddMoneyCollectFx: no table 5"), std::string::npos);
}

TEST_F(EffectHolderTest, ACompletedTaskShowsItsBannerSendsItsPiastersAndTheLevelEndsOnlyOnceIdle) {
    Probe probe;
    size_t piasters = 0, taskBanners = 0;
    int32_t busyFrames = 0;
    bool idleAtEnd = false;
    AddPlaySteps(probe);
    probe.steps.push_back([&] {
        TAppLevelSession* session = TAppLevelSession::Get();
        const auto added = Added([&] { session->CompleteNextTask(); });
        piasters = OfType<TFXCollectItem>(added).size();
        taskBanners = OfType<TFXTimedSystem>(added).size();
        session->EndTime();
        return true;
    });
    probe.steps.push_back([&] {
        NextHolderFrame();
        TAppLevelSession* session = TAppLevelSession::Get();
        if (!session)
            return true;
        if (session->HasLevelEnded()) {
            // Nothing but the time-up banner, which the level's end starts.
            const TEffectHolder& holder = *session->GetEffectHolder();
            idleAtEnd = holder.GetEffects().size() == 1 && dynamic_cast<TFXTimedSystem*>(holder.GetEffects().front()) && !holder.GetGoalEffect() &&
                        !holder.GetExpertEffect();
            return true;
        }
        if (!session->GetEffectHolder()->IsIdle())
            ++busyFrames;
        return false;
    });
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_GT(piasters, 0u);
    EXPECT_EQ(1u, taskBanners);
    EXPECT_GT(busyFrames, 0);
    EXPECT_TRUE(idleAtEnd);
    EXPECT_EQ(nullptr, TFXHandOver::GetLevelEffects());
}

// A star cap beyond the int range is held at the range's end, as every whole number the game
// reads is: it caps nothing, where its low 32 bits (2) would have cut a group of five to two.
TEST_F(EffectHolderTest, AStarCapBeyondTheIntRangeCapsNothing) {
    std::string params = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/config/fx_params.xml");
    const std::string cap = "max_star_amount=\"3\"";
    ASSERT_NE(std::string::npos, params.find(cap));
    params.replace(params.find(cap), cap.size(), "max_star_amount=\"4294967298\"");
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "config/fx_params.xml", params);
    Probe probe;
    size_t stars = 0;
    AddPlaySteps(probe);
    AddStep(probe, [&stars] {
        stars = OfType<TFXProduceStar>(Added([] { Holder().AddStarProduceFx(5, TVec2(600, 300), 1); })).size();
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(5u, stars);
}

} // namespace effectholdertest
