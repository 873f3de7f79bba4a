// The effects the world asks for, in level 1 started through the game's own path and played by
// clicks on the tables: taking an order lifts the guest's mood with sparkles over its head and a
// second order in a row shows the 2x combo banner (with the fireworks bought, a star flies to
// the table); waiting guests lose mood with sparkles that end by themselves; a paying guest's
// money rises at its table and its tip coin lands on the table's coin point, where the pointer
// collects it and its value counts in the frame its flight ends, once. A guest's salute coin
// follows the store's salute level; a star is worth its whole group.
#include "core/render/TTextGraphic.h"
#include "core/sprites/TTextSprite.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/store_config.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/flying/TFXCollectItem.h"
#include "game/effects/flying/TFXFlyGraphics.h"
#include "game/effects/flying/TFXFlyImage.h"
#include "game/effects/flying/TFXFlyText.h"
#include "game/effects/fx/TFXLuaEffect.h"
#include "game/effects/flying/TFXProduceItem.h"
#include "game/effects/flying/TFXProduceStar.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"
#include "game/world/characters/TWaiter.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace worldeffectsleveltest {

using namespace qzgametest;
using OC50::TVec2;

std::atomic<uint64_t> gWorldFxNow{0};

TAppLevelSession& Session() { return *TAppLevelSession::Get(); }
TEffectHolder& Effects() { return *Session().GetEffectHolder(); }
TCustomer* Guest(int table) { return Session().GetCharacterHolder()->GetTableCustomer(table); }
TWaiter& Waiter() { return *Session().GetCharacterHolder()->GetWaiter(); }
TTaskHolder& Tasks() { return *Session().GetTaskHolder(); }

template <typename T> std::vector<T*> EffectsOf() {
    std::vector<T*> found;
    for (TFXGameEffect* effect : Effects().GetEffects())
        if (auto* typed = dynamic_cast<T*>(effect))
            found.push_back(typed);
    return found;
}

std::string At(TVec2 point) { return std::to_string(int(point.x)) + "," + std::to_string(int(point.y)); }

std::string ShownText(const OC50::TSpritePtr& sprite) {
    const auto* text = dynamic_cast<const OC50::TTextSprite*>(sprite.get());
    return text && text->GetTextGraphic() ? text->GetTextGraphic()->GetText().CStr() : "";
}

// "<script> at <x,y>" of every sparkle effect alive.
std::multiset<std::string> Sparkles() {
    std::multiset<std::string> found;
    for (TFXLuaEffect* effect : EffectsOf<TFXLuaEffect>()) {
        const OC50::TMat3& m = effect->GetSprite()->GetDrawSpec().matrix;
        found.insert(std::string(effect->GetSprite()->GetLoadedEffect().CStr()) + " at " + At(TVec2(m[2].x, m[2].y)));
    }
    return found;
}

// "<kind> at <x,y>" of the items lying in the level.
std::multiset<std::string> LyingItems() {
    std::multiset<std::string> found;
    for (const auto& item : Session().GetItemHolder()->GetItems())
        if (item && !item->IsDone())
            found.insert(std::to_string(item->GetType()) + " at " + At(item->GetPosition()));
    return found;
}

class WorldEffectsLevelTest : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        GameRun::TearDown();
    }
};

TEST_F(WorldEffectsLevelTest, GuestsWaiterAndItemsStartTheirEffectsWhereTheLevelShowsThem) {
    Probe probe;
    std::vector<std::string> seen;
    // Sparkle effects by address, with the frame they were first seen in.
    std::map<TFXGameEffect*, int> sparkleBorn;
    std::vector<int> sparkleLives;
    std::set<std::string> moodDownsSeen;
    int frame = 0;
    int32_t earned = 0, bonus = 0, coinCost = 0, starCost = 0;
    const TFXGameEffect* flight = nullptr;
    // Each frame 100 ms of game time; the sparkles' lives are followed all along.
    const auto nextFrame = [&] {
        gWorldFxNow += 100;
        ++frame;
        std::map<TFXGameEffect*, int> alive;
        for (TFXLuaEffect* effect : EffectsOf<TFXLuaEffect>()) {
            const auto known = sparkleBorn.find(effect);
            alive[effect] = known == sparkleBorn.end() ? frame : known->second;
            const OC50::TMat3& m = effect->GetSprite()->GetDrawSpec().matrix;
            if (effect->GetSprite()->GetLoadedEffect() == OC50::TString("fx/mood_down.lua"))
                moodDownsSeen.insert(At(TVec2(m[2].x, m[2].y)));
        }
        for (const auto& [effect, born] : sparkleBorn)
            if (!alive.count(effect))
                sparkleLives.push_back(frame - born);
        sparkleBorn = std::move(alive);
    };
    // Frames until the condition holds; then the body runs once.
    const auto waitFor = [&](std::function<bool()> condition, std::function<void()> body) {
        probe.steps.push_back([&, condition, body] {
            nextFrame();
            if (!condition())
                return false;
            body();
            return true;
        });
    };
    const auto state = [](int table) { return Guest(table) ? Guest(table)->GetState() : -1; };

    AddLevelSteps(probe);
    probe.steps.push_back([&] {
        gWorldFxNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gWorldFxNow.load(); });
        LuaDo("SendGameMessage('gameplay')");
        SendMouseMove(10, 10);
        // The fireworks bought: combos pay stars too.
        Session().GetStoreState().salute = 1;
        return true;
    });
    // The guest of table 1 (at 260,328; its mood sprite 36,-70 off) waits for the menu.
    waitFor([&] { return state(0) == TCustomer::kMenuWait; }, [] { SendClick(260, 392); });
    waitFor([] { return true; }, [] { SendMouseMove(10, 10); });
    waitFor([&] { return state(0) == TCustomer::kMenuRead; }, [&] {
        EXPECT_EQ(1u, Sparkles().count("fx/mood_up.lua at 296,258")) << "the order taken lifts the mood";
        EXPECT_TRUE(EffectsOf<TFXFlyGraphics>().empty()) << "one order is no combo";
    });
    waitFor([&] { return state(1) == TCustomer::kMenuWait; }, [] { SendClick(440, 392); });
    waitFor([] { return true; }, [] { SendMouseMove(10, 10); });
    waitFor([&] { return state(1) == TCustomer::kMenuRead; }, [&] {
        EXPECT_EQ(1u, Sparkles().count("fx/mood_up.lua at 476,258"));
        const auto banners = EffectsOf<TFXFlyGraphics>();
        EXPECT_EQ(1u, banners.size());
        for (TFXFlyGraphics* banner : banners) {
            TSpriteSystemElement* text = banner->GetGraphics()->FindElement(OC50::TString("text"));
            seen.push_back("banner \"" + (text ? ShownText(text->GetSprite()) : "") + "\" at " + At(banner->GetPosition()));
        }
        // A run of two pays one star, flying from the guest to its table's star point.
        for (TFXProduceStar* star : EffectsOf<TFXProduceStar>())
            seen.push_back("star " + At(star->GetStart()) + " to " + At(star->GetEnd()));
        // The salute coin of each store level, from the guest to the table's bonus coin point.
        for (int32_t level : {0, 1, 2, 3, 12}) {
            const size_t before = EffectsOf<TFXProduceItem>().size();
            Session().GetStoreState().salute = level;
            Guest(1)->ProduceSaluteCoin();
            const auto coins = EffectsOf<TFXProduceItem>();
            EXPECT_EQ(before + 1, coins.size()) << "salute " << level;
            if (coins.size() == before + 1)
                seen.push_back("salute " + std::to_string(level) + ": " + coins.back()->GetImage().CStr() + " " +
                               At(coins.back()->GetStart()) + " to " + At(coins.back()->GetEnd()));
        }
        Session().GetStoreState().salute = 1;
    });
    // Both order; the stand and the tree hand her the fruit and the soda; she serves both.
    waitFor([&] { return state(0) == TCustomer::kOrderWait && state(1) == TCustomer::kOrderWait; }, [] {
        Waiter().TakeItem(TItem::kFruit1);
        Waiter().TakeItem(item::kSoda);
        SendClick(260, 392);
    });
    waitFor([] { return true; }, [] { SendClick(440, 392); });
    waitFor([] { return true; }, [] { SendMouseMove(10, 10); });
    // Table 1's guest pays: its bill counts now, its money rises at the table, its tip coin
    // (a type that always tips the extra coin) flies from it to the table's coin point.
    waitFor([&] { return state(0) == TCustomer::kPayWait && state(1) == TCustomer::kPayWait; }, [&] {
        earned = Tasks().GetEarned();
        // The stars of both runs (the orders and the serving) lie on table 2's star point.
        for (const std::string& item : LyingItems())
            if (item.rfind(std::to_string(TItem::kStarSmall) + " at", 0) == 0)
                seen.push_back("lying star " + item);
        SendClick(260, 392);
    });
    waitFor([] { return true; }, [] { SendMouseMove(10, 10); });
    waitFor([&] { return state(0) != TCustomer::kPayWait; }, [&] {
        const auto rise = Tasks().GetEarned() - earned;
        earned = Tasks().GetEarned();
        // The money rises by the bill, which the rising text shows.
        for (TFXFlyText* text : EffectsOf<TFXFlyText>()) {
            seen.push_back("text \"" + ShownText(text->GetSprite()) + "\" at " + At(text->GetPosition()));
            EXPECT_EQ("+" + std::to_string(rise), ShownText(text->GetSprite()));
        }
        for (TFXFlyImage* image : EffectsOf<TFXFlyImage>())
            seen.push_back("image at " + At(image->GetPosition()));
        for (TFXProduceItem* coin : EffectsOf<TFXProduceItem>())
            if (coin->GetStart().x == 260.0f)
                seen.push_back("tip " + std::string(coin->GetImage().CStr()) + " " + At(coin->GetStart()) + " to " +
                               At(coin->GetEnd()));
    });
    // The text rises; the coin lands and counts nothing yet.
    waitFor([&] { return LyingItems().count("4096 at 300,368") == 1; }, [&] {
        const auto texts = EffectsOf<TFXFlyText>();
        EXPECT_FALSE(texts.empty());
        if (!texts.empty()) {
            EXPECT_EQ(260.0f, texts.front()->GetPosition().x);
            EXPECT_LT(texts.front()->GetPosition().y, 308.0f);
        }
        EXPECT_EQ(earned, Tasks().GetEarned()) << "a coin lying there is not money yet";
        coinCost = GetItemCost(TItem::kCoinExtra);
        SendMouseMove(300, 368);
    });
    // Hovered, it flies to the counter.
    waitFor([] { return !EffectsOf<TFXCollectItem>().empty(); }, [&] {
        const auto flights = EffectsOf<TFXCollectItem>();
        EXPECT_EQ(1u, flights.size());
        if (flights.size() == 1) {
            flight = flights.front();
            seen.push_back("collect " + std::string(flights.front()->GetImage().CStr()) + " " +
                           At(flights.front()->GetStart()) + " to " + At(flights.front()->GetEnd()));
        }
        EXPECT_EQ(0u, LyingItems().count("4096 at 300,368"));
        EXPECT_EQ(earned, Tasks().GetEarned()) << "nothing while it flies";
        SendMouseMove(10, 10);
    });
    waitFor([&] {
        const auto flights = EffectsOf<TFXCollectItem>();
        if (flights.empty() || flights.front() != flight)
            return true;
        EXPECT_EQ(earned, Tasks().GetEarned()) << "nothing while it flies";
        return false;
    }, [&] {
        // Its value counts in the frame its flight ends.
        EXPECT_EQ(earned + coinCost, Tasks().GetEarned());
        earned = Tasks().GetEarned();
    });
    // And never again.
    for (int i = 0; i < 20; ++i)
        waitFor([] { return true; }, [] {});
    waitFor([] { return true; }, [&] {
        EXPECT_EQ(earned, Tasks().GetEarned()) << "counted once";
        // A star that stands for a group of five is worth five.
        bonus = Tasks().GetBonus();
        starCost = 5;
        Session().GetItemHolder()->AddBonusStar(starCost, 0, 1, false, TVec2(700, 600));
        SendMouseMove(700, 600);
    });
    waitFor([] { return !EffectsOf<TFXCollectItem>().empty(); }, [] { SendMouseMove(10, 10); });
    waitFor([] { return EffectsOf<TFXCollectItem>().empty(); }, [&] {
        EXPECT_EQ(bonus + starCost, Tasks().GetBonus());
    });
    // Every sparkle ends by itself.
    waitFor([] { return EffectsOf<TFXLuaEffect>().empty(); }, [] {});
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "banner \"Combo x2!\" at 440,328",
                  "star 440,328 to 440,358",
                  "salute 0: game/coin_copper 440,328 to 400,368",
                  "salute 1: game/coin_copper 440,328 to 400,368",
                  "salute 2: game/coin_silver 440,328 to 400,368",
                  "salute 3: game/coin_gold 440,328 to 400,368",
                  "salute 12: game/coin_gold 440,328 to 400,368",
                  "lying star 32768 at 440,358",
                  "lying star 32768 at 440,358",
                  "text \"+15\" at 260,308",
                  "image at 260,288",
                  "tip game/coin_extra 260,328 to 300,368",
                  "collect game/coin_extra 300,368 to 900,30",
              }),
              seen);
    EXPECT_EQ(1u, moodDownsSeen.count("296,258")) << "waiting guests lose mood with sparkles over their heads";
    EXPECT_FALSE(sparkleLives.empty());
    for (int life : sparkleLives)
        EXPECT_LE(life, 20) << "a sparkle lasting longer than 2 s";
    const std::string log = Log();
    for (const char* line : {"ERROR", "not found", "Warning: "})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

} // namespace worldeffectsleveltest
