// Moving images and flying texts in a level started through the game's own path, the test
// owning the effects as the level's effect holder will: a drop lands as an item in the frame it
// ends, a star group merges into one big star, collected coins, stars and piasters credit what
// they carry, the game pause holds the moving images but not the texts, and effects cut short or
// outliving the level (left for the main menu) credit nothing.
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/level/TTrophyCounters.h"
#include "game/core/data/store_config.h"
#include "game/effects/flying/TFXCollectItem.h"
#include "game/effects/flying/TFXDropItem.h"
#include "game/effects/flying/TFXFlyGraphics.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/effects/flying/TFXFlyText.h"
#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/flying/TFXProduceStar.h"
#include "game/effects/fx/fx_utils.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace effectsleveltest {

using namespace qzgametest;
using OC50::TVec2;

std::atomic<uint64_t> gEffectsNow{0};

class CountedTrophies : public TTrophyCounters {
public:
    void AddDrink() override {}
    void AddJuice() override {}
    void AddCustomer() override {}
    void AddMonkey() override {}
    void AddSalute() override {}
    void AddTips(int32_t amount) override { tips += amount; }
    int32_t tips = 0;
};

CountedTrophies gTrophies;

// The running session with counting trophy counters in place of its trophy holder.
class TrophyLevelSession : public TAppLevelSession {
public:
    TrophyLevelSession() {
        delete m_trophyHolder;
        m_trophyHolder = &gTrophies;
    }
    ~TrophyLevelSession() override { m_trophyHolder = nullptr; }
};

// The effect holder's part: updates, deletes the done ones, takes the ghosts.
class LevelEffects : public TFXEffectReceiver {
public:
    void AddEffect(TFXGameEffect* effect) override { effects.emplace_back(effect); }
    // Answers the effects deleted this frame.
    std::vector<const TFXGameEffect*> Update() {
        std::vector<const TFXGameEffect*> ended;
        for (size_t i = 0; i < effects.size(); ++i) {
            effects[i]->Update();
            if (effects[i]->IsDone()) {
                ended.push_back(effects[i].get());
                effects[i].reset();
            }
        }
        std::erase(effects, nullptr);
        return ended;
    }
    template <typename T, typename... A> T* Make(A&&... args) {
        T* effect = new T(std::forward<A>(args)...);
        effects.emplace_back(effect);
        return effect;
    }
    std::vector<std::unique_ptr<TFXGameEffect>> effects;
};

class EffectsLevelTest : public GameRun {
protected:
    void TearDown() override {
        TFXHandOver::SetLevelEffects(nullptr);
        qzos::SetMonotonicSource({});
        gTrophies.tips = 0;
        GameRun::TearDown();
    }
    static void UseTestClock() {
        gEffectsNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gEffectsNow.load(); });
    }
    static TItemHolder& Items() { return *TAppLevelSession::Get()->GetItemHolder(); }
    static TTaskHolder& Tasks() { return *TAppLevelSession::Get()->GetTaskHolder(); }
    // The items at exactly that point, "kind passive|active" each.
    static std::vector<std::string> ItemsAt(TVec2 point) {
        std::vector<std::string> found;
        for (const auto& item : Items().GetItems())
            if (item && item->GetPosition().x == point.x && item->GetPosition().y == point.y)
                found.push_back(std::to_string(item->GetType()) + (item->IsPassive() ? " passive" : " active"));
        return found;
    }
};

TEST_F(EffectsLevelTest, FlightsLandAndCreditInTheFrameTheyEndAndCreditNothingWhenCutShort) {
    Probe probe;
    probe.afterInit = [] {
        TLevelSession::SetCreator([]() -> TLevelSession* { return new TrophyLevelSession(); });
    };
    LevelEffects level;
    const TVec2 dropEnd(560, 380), starEnd(400, 420);
    const TFXGameEffect* drop = nullptr;
    int32_t money = 0, bonus = 0, coinCost = 0;
    std::vector<std::string> seen;
    AddLevelSteps(probe);
    probe.steps.push_back([&] {
        UseTestClock();
        LuaDo("SendGameMessage('gameplay')");
        SendMouseMove(10, 10);
        TFXHandOver::SetLevelEffects(&level);
        money = Tasks().GetEarned();
        bonus = Tasks().GetBonus();
        coinCost = GetItemCost(0x2000);
        drop = level.Make<TFXDropItem>("game/coin_gold", TVec2(500, 300), dropEnd, 0x2000, false, 0.0f);
        for (int i = 0; i < 3; ++i)
            level.Make<TFXProduceStar>("game/star01", TVec2(300, 300), starEnd, 3, i, 2, i != 2, 0.1f * float(i));
        level.Make<TFXCollectItem>("game/coin_gold", TVec2(400, 400), TVec2(900, 40), 0x2000, 1, 0.0f);
        level.Make<TFXCollectItem>("game/star02", TVec2(400, 400), TVec2(960, 40), 0x10000, 5, 0.0f);
        level.Make<TFXCollectItem>("game/piaster", TVec2(400, 400), TVec2(700, 40), 0x100000, 1, 0.0f);
        return true;
    });
    // Until every flight and ghost is over.
    probe.steps.push_back([&] {
        gEffectsNow += 16;
        const bool dropFlying = ItemsAt(dropEnd).empty();
        for (const TFXGameEffect* ended : level.Update())
            if (ended == drop) {
                // Deleted in this frame's update: the item lies there now.
                EXPECT_TRUE(dropFlying);
                EXPECT_EQ(std::vector<std::string>{"8192 active"}, ItemsAt(dropEnd));
                seen.push_back("dropped");
            }
        return level.effects.empty();
    });
    probe.steps.push_back([&] {
        EXPECT_EQ(std::vector<std::string>{"98304 active"}, ItemsAt(starEnd)) << "three stars merged into one big";
        EXPECT_EQ(money + coinCost, Tasks().GetEarned());
        EXPECT_EQ(coinCost, gTrophies.tips);
        EXPECT_EQ(bonus + 5, Tasks().GetBonus());
        EXPECT_GT(coinCost, 0);
        // The pause holds the moving image; the text rises on.
        auto* coin = level.Make<TFXCollectItem>("game/coin_gold", TVec2(100, 600), TVec2(900, 40), 0x2000, 1, 0.0f);
        auto* text = level.Make<TFXFlyText>(TVec2(100, 600), FindFxElement(kLevelFxParams, "text_item_collect", "test"),
                                            OC50::TString("+1"), -1);
        TAppLevelSession::Get()->SetPaused(true);
        for (int i = 0; i < 10; ++i) {
            gEffectsNow += 16;
            TGlobals::GetInstance()->UpdateTimers();
            level.Update();
        }
        EXPECT_EQ(TVec2(100, 600), coin->GetPosition());
        EXPECT_LT(text->GetPosition().y, 600.0f - 5.0f);
        TAppLevelSession::Get()->SetPaused(false);
        // Cut short while the level runs: nothing reaches the money or the floor.
        money = Tasks().GetEarned();
        level.effects.clear();
        level.Make<TFXDropItem>("game/coin_gold", TVec2(100, 100), TVec2(900, 700), 0x2000, false, 0.0f);
        level.Make<TFXCollectItem>("game/coin_gold", TVec2(100, 600), TVec2(900, 40), 0x2000, 1, 0.0f);
        return true;
    });
    probe.steps.push_back([&] {
        gEffectsNow += 16;
        level.Update();
        level.effects.erase(level.effects.begin());
        EXPECT_EQ(money, Tasks().GetEarned());
        EXPECT_TRUE(ItemsAt(TVec2(900, 700)).empty());
        // The coin stays in flight while the level is left.
        level.Make<TFXDropItem>("game/coin_gold", TVec2(100, 100), TVec2(900, 700), 0x2000, false, 0.0f);
        return true;
    });
    // The level is left for the main menu with the two still in flight.
    probe.steps.push_back([&] {
        LuaDo("SendGameMessage('main_menu')");
        return true;
    });
    probe.steps.push_back([&] {
        gEffectsNow += 16;
        return TLevelSession::GetInstance() == nullptr;
    });
    probe.steps.push_back([&] {
        EXPECT_EQ(TFXHandOver::GetLevelItems(), nullptr);
        EXPECT_EQ(2u, level.effects.size());
        const int32_t tips = gTrophies.tips;
        level.effects.clear();
        EXPECT_EQ(tips, gTrophies.tips);
        TFXHandOver::ClearLevelEffects(&level);
        seen.push_back("left");
        return true;
    });
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"dropped", "left"}), seen);
    const std::string log = Log();
    for (const char* line : {"ERROR", "Warning: "})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(EffectsLevelTest, ACoinInFlightWithItsTrailAndValueAndAComboBannerOverTheLevel) {
    Probe probe;
    probe.realDisplay = true;
    FrameCapture capture;
    qztest::Image frame;
    LevelEffects level;
    AddLevelSteps(probe);
    probe.steps.push_back([&] {
        UseTestClock();
        LuaDo("SendGameMessage('gameplay')");
        SendMouseMove(1000, 10);
        gEffectsNow += 16;
        return true;
    });
    // From the frame after the clock's switch on, every frame is 16 ms long.
    probe.steps.push_back([&] {
        gEffectsNow += 16;
        TFXHandOver::SetLevelEffects(&level);
        const TiXmlElement* style = FindFxElement(kLevelFxParams, "text_item_collect", "test").Xml();
        level.Make<TFXFlyText>(TVec2(80, 150), style, OC50::TString("+25"), -1);
        level.Make<TFXCollectItem>("game/coin_gold", TVec2(80, 170), TVec2(480, 20), 0x2000, 1, 0.0f);
        auto* combo = level.Make<TFXFlyGraphics>(TVec2(300, 130), FindFxElement(kLevelFxParams, "fx_combo_3x", "test"));
        if (TSpriteSystemElement* text = combo->GetGraphics()->FindElement("text"))
            text->SetText("Super combo x3!");
        return true;
    });
    // 0.3 s: the coin a little past a third of its way, the text and banner shown.
    for (int i = 0; i < 19; ++i)
        probe.steps.push_back([&] {
            gEffectsNow += 16;
            level.Update();
            return true;
        });
    probe.steps.push_back([&] {
        capture.Start();
        return true;
    });
    probe.steps.push_back([&] { return capture.Take(frame); });
    probe.steps.push_back([&] {
        level.effects.clear();
        TFXHandOver::ClearLevelEffects(&level);
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(TopLeftOf(frame, 512, 200), QZ_GOLDEN_DIR, "effects_coin_trail_combo"));
}

} // namespace effectsleveltest
