// What the player points at through the game's own start-up and frames, on the sample's level 6
// with everything of world 1 bought (two drink places, four plates, the juice bar with two
// places): each of two neighbouring drink places holding different drinks lights alone under the
// pointer, wherever on it or its drink the pointer is, and a click there fetches its own drink;
// and moving from a place to a station beside it and back leaves one glow at a time across the
// listed stations, the bar counter and the blender engine.
#include "game/core/data/game_tables.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/world/ClockedLevelRun.h"
#include "game/world/stations/TBarCounter.h"
#include "game/world/stations/TBlenderEngine.h"
#include "game/world/items/TItem.h"
#include "game/world/stations/TItemTray.h"
#include "game/world/stations/TStation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace pointerleveltest {

using namespace qzgametest;
using OC50::TVec2;

constexpr int32_t kDrink1 = 0x200, kDrink2 = 0x400;

class PointerLevelTest : public ClockedLevelRun {
protected:
    static TBarCounter& Counter() { return *Stations().GetBarCounter(); }
    static TBlenderEngine& Engine() { return *Stations().GetBlenderEngine(); }
    static void Lit(std::vector<std::string>& lit, TGraphics* graphics, const std::string& name) {
        if (graphics && graphics->IsHighlighted())
            lit.push_back(name);
    }
    // Every object glowing now, by name.
    static std::string Glowing() {
        std::vector<std::string> lit;
        for (const auto& object : Stations().GetObjects())
            if (auto* station = dynamic_cast<TStation*>(object.get()))
                Lit(lit, station->GetGraphics(), "kind " + std::to_string(station->GetType()));
        for (int32_t i = 0; i < Counter().GetPlaceCount(); ++i)
            Lit(lit, Counter().GetPlace(i)->GetGraphics(), "drink place " + std::to_string(i + 1));
        Lit(lit, Engine().GetGraphics(), "blender engine");
        for (int32_t i = 0; i < Engine().GetPlaceCount(); ++i)
            Lit(lit, Engine().GetPlace(i)->GetGraphics(), "juice place " + std::to_string(i + 1));
        std::string text;
        for (const std::string& name : lit)
            text += (text.empty() ? "" : ", ") + name;
        return text.empty() ? "nothing" : text;
    }
    // Level 6 with every word of world 1's "max_store_state" bought.
    static void StartEverythingBought(Probe& probe) { StartClockedLevel(probe, 6, BuyEverything); }
    // A click on the drink place, then until the waiter has been there.
    static void AddFetch(Probe& probe, int32_t place, std::function<void()> fetched) {
        AddInput(probe, [place] {
            const TVec2 at = Counter().GetPlace(place)->GetPosition();
            SendClick(int(at.x), int(at.y));
            SendMouseMove(10, 10);
        });
        AddUntil(probe, [place, fetched] {
            if (!Waiter().IsIdle() || Counter().GetPlace(place)->IsReserved())
                return false;
            fetched();
            return true;
        });
    }
    static void Point(TVec2 at) { SendMouseMove(int(std::lround(at.x)), int(std::lround(at.y))); }
};

TEST_F(PointerLevelTest, NeighbouringDrinkPlacesEachLightAloneAndGiveTheirOwnDrink) {
    Probe probe;
    std::vector<std::string> seen;
    StartEverythingBought(probe);
    // Drink 1 is put down first and moves on to place 2 when drink 2 comes.
    AddInput(probe, [] {
        Counter().PlaceDrink(kDrink1);
        Counter().PlaceDrink(kDrink2);
    });
    struct Case {
        const char* name;
        int32_t place;  // from 0
        TVec2 offset;   // from the place, or from its drink with `onDrink`
        bool onDrink;
    };
    static const Case cases[] = {
        {"place 1 itself", 0, {0, 0}, false},
        {"drink 2 on place 1", 0, {0, 0}, true},
        {"place 1's edge towards place 2", 0, {17, 0}, false},
        {"drink 2's corner towards place 2", 0, {17, -17}, true},
        {"place 2 itself", 1, {0, 0}, false},
        {"drink 1 on place 2", 1, {0, 0}, true},
        {"place 2's edge towards place 1", 1, {-17, 0}, false},
        {"drink 1's corner towards place 1", 1, {-17, 17}, true},
    };
    for (const Case& c : cases) {
        AddInput(probe, [&c] {
            TItemTray& place = *Counter().GetPlace(c.place);
            Point((c.onDrink ? place.GetItem()->GetPosition() : place.GetPosition()) + c.offset);
        });
        AddStep(probe, [&seen, &c] {
            TItemTray* hovered = Counter().GetHoveredPlace();
            seen.push_back(std::string(c.name) + ": " + Glowing() + ", hovered place " +
                           (hovered ? std::to_string(hovered->GetIndex() + 1) : std::string("none")));
        });
    }
    // Clicked, each place sends the waiter for its own drink.
    AddFetch(probe, 1, [&seen] {
        seen.push_back(std::string("place 2 clicked: carries drink 1 ") + (Waiter().HasItem(kDrink1) ? "yes" : "no") +
                       ", drink 2 " + (Waiter().HasItem(kDrink2) ? "yes" : "no"));
    });
    AddFetch(probe, 0, [&seen] {
        const bool empty = !Counter().GetPlace(0)->GetItem() && !Counter().GetPlace(1)->GetItem();
        seen.push_back(std::string("place 1 clicked: drink 2 ") + (Waiter().HasItem(kDrink2) ? "yes" : "no") +
                       ", places empty " + (empty ? "yes" : "no"));
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "place 1 itself: drink place 1, hovered place 1",
                  "drink 2 on place 1: drink place 1, hovered place 1",
                  "place 1's edge towards place 2: drink place 1, hovered place 1",
                  "drink 2's corner towards place 2: drink place 1, hovered place 1",
                  "place 2 itself: drink place 2, hovered place 2",
                  "drink 1 on place 2: drink place 2, hovered place 2",
                  "place 2's edge towards place 1: drink place 2, hovered place 2",
                  "drink 1's corner towards place 1: drink place 2, hovered place 2",
                  "place 2 clicked: carries drink 1 yes, drink 2 no",
                  "place 1 clicked: drink 2 yes, places empty yes",
              }),
              seen);
}

TEST_F(PointerLevelTest, FromAPlaceOntoAStationBesideItAndBackOneThingGlows) {
    Probe probe;
    std::vector<std::string> seen;
    StartEverythingBought(probe);
    // Each step moves the pointer straight from the one before, as a player's hand does.
    struct Step {
        const char* name;
        TVec2 (*where)();
    };
    static const Step steps[] = {
        {"drink place 1", [] { return Counter().GetPlace(0)->GetPosition(); }},
        {"drink plate 1 above it", [] { return Find<TStation>(kDrinkPlate01)->GetPosition(); }},
        {"back on drink place 1", [] { return Counter().GetPlace(0)->GetPosition(); }},
        {"drink place 2", [] { return Counter().GetPlace(1)->GetPosition(); }},
        {"juice place 1", [] { return Engine().GetPlace(0)->GetPosition(); }},
        {"the blender engine above it", [] { return Engine().GetPosition() - TVec2(0, 20); }},
        {"juice place 2", [] { return Engine().GetPlace(1)->GetPosition(); }},
        {"the ice box beside the juice bar", [] { return Find<TStation>(kIceBox)->GetPosition(); }},
        {"juice place 2 again", [] { return Engine().GetPlace(1)->GetPosition(); }},
        {"the floor", [] { return TVec2(10, 10); }},
    };
    for (const Step& step : steps) {
        AddInput(probe, [&step] { Point(step.where()); });
        AddStep(probe, [&seen, &step] { seen.push_back(std::string(step.name) + ": " + Glowing()); });
    }
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "drink place 1: drink place 1",
                  "drink plate 1 above it: kind 16",
                  "back on drink place 1: drink place 1",
                  "drink place 2: drink place 2",
                  "juice place 1: juice place 1",
                  "the blender engine above it: blender engine",
                  "juice place 2: juice place 2",
                  "the ice box beside the juice bar: kind 23",
                  "juice place 2 again: juice place 2",
                  "the floor: nothing",
              }),
              seen);
}

} // namespace pointerleveltest
