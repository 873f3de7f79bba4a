#include "game/LevelBot.h"

#include "game/app/TAppLevelSession.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/game_tables.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/characters/TWaiter.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"
#include "game/world/stations/TBarBlender.h"
#include "game/world/stations/TBarCounter.h"
#include "game/world/stations/TBlender.h"
#include "game/world/stations/TBlenderEngine.h"
#include "game/world/stations/TCooler.h"
#include "game/world/stations/TDrinkPlate.h"
#include "game/world/stations/TFruit.h"
#include "game/world/stations/TIceSt.h"
#include "game/world/stations/TItemTray.h"
#include "game/world/stations/TStation.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/stations/TTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace qzgametest {
namespace {

using OC50::TVec2;

// Turns the bot lets pass after a click before it looks again: the click reaches the waiter's
// queue in the next turn.
constexpr int kClickSettle = 2;
// Seconds the bot waits, with nothing to do and a full tray, before it empties the tray.
constexpr double kStuckSeconds = 3.0;
// A guest in this mood or worse gets water when the cooler is ready and nothing else waits; one
// whose mood falls to the game's warning gets it before anything is fetched.
constexpr int32_t kWaterMood = 5;
constexpr int32_t kUrgentWaterMood = 3;
constexpr int32_t kCarriedOnly = -1;

TVec2 CentreOf(const TObject& object) {
    const TBoundingBox& box = object.GetBoundingBox();
    const TVec2& at = object.GetPosition();
    return TVec2(at.x + (box.left + box.right) / 2, at.y + (box.top + box.bottom) / 2);
}

// One click the bot may make: where, and what for (the test's output names it).
struct Click {
    TVec2 at;
    std::string what;
};

// Who waits, since when (game seconds), and for what.
struct Want {
    double since = 0;
    int32_t kind = 0;  // an item, or the menu or the money
    Click deliver;     // the click that serves it
    bool next = false; // the order the guest's cloud shows after the one it waits for
};

// What getting an item asks now.
enum class Need { kInTray, kClick, kWait, kBlocked };

struct Step {
    Need need = Need::kWait;
    Click click;
};

// The bar as the bot sees it in one frame: the tray, what lies ready on places and boxes, what is
// being made, the stations by kind. Items are claimed by the wants that take them, in turn, and a
// click the view answers counts as made: it takes its tray slot, its fruit, its blender.
class BarView {
public:
    BarView() {
        TAppLevelSession* session = TAppLevelSession::Get();
        m_stations = session->GetStationHolder();
        m_waiter = session->GetCharacterHolder()->GetWaiter();
        for (int32_t slot = 0; slot < m_waiter->GetCapacity(); ++slot)
            if (TItem* item = m_waiter->GetTrayItem(slot))
                m_tray.push_back(item->GetType());
        m_freeSlots = int(m_waiter->GetCapacity()) - int(m_tray.size());
        for (const auto& object : m_stations->GetObjects())
            if (auto* station = dynamic_cast<TStation*>(object.get()))
                m_byKind.insert({station->GetType(), station});
        if (TBlenderEngine* engine = m_stations->GetBlenderEngine()) {
            for (int32_t i = 0; i < engine->GetPlaceCount(); ++i)
                AddPlace(engine->GetPlace(i), "juice place");
            for (int32_t i = 0; i < engine->GetBlenderCount(); ++i) {
                TBlender* blender = engine->GetBlender(i);
                if (blender->IsBusy())
                    m_making.push_back(blender->GetFruit() == TItem::kFruit1 ? TItem::kJuice1 : TItem::kJuice2);
                else if (blender->GetState() == TBlender::kEmpty)
                    m_freeBlender = true;
            }
        }
        if (TBarCounter* counter = m_stations->GetBarCounter()) {
            // A drink finished while every place holds one pushes the last one off the counter:
            // no more drinks are ordered than the places hold besides the ones wanted.
            m_drinkRoom = counter->GetPlaceCount();
            for (int32_t i = 0; i < counter->GetPlaceCount(); ++i) {
                AddPlace(counter->GetPlace(i), "drink place");
                if (TItemTray* place = counter->GetPlace(i); place && place->GetItem())
                    m_placedDrinks.push_back(place->GetItem()->GetType());
            }
            for (TDrinkPlate* plate : counter->GetQueue()) {
                m_making.push_back((plate->GetType() - kDrinkPlate01 + 1) * item::kDrinkStep);
                --m_drinkRoom;
            }
            const int32_t blending = counter->GetBarBlender() ? counter->GetBarBlender()->GetState() : 0;
            if (blending >= TBarBlender::kBlendingFirst && blending <= TBarBlender::kBlendingLast) {
                m_making.push_back(blending * item::kDrinkStep);
                --m_drinkRoom;
            }
        }
        for (auto [it, end] = m_byKind.equal_range(kIceBox); it != end; ++it) {
            auto* box = dynamic_cast<TIceSt*>(it->second);
            if (!box)
                continue;
            if (box->GetState() == TIceSt::kReady && box->GetFinishedItem())
                m_ready.push_back({box->GetFinishedItem()->GetType(), {CentreOf(*box), "ice box"}});
            else if (box->GetDrinkKind() != 0 || box->GetFinishedItem())
                m_making.push_back(box->GetDrinkKind() | TItem::kIce);
            else if (box->GetState() == TIceSt::kClosed)
                m_freeIceBoxes.push_back(box);
        }
        for (int kind : {kTree01, kTree02}) {
            auto found = m_byKind.find(kind);
            auto* tree = found == m_byKind.end() ? nullptr : dynamic_cast<TTree*>(found->second);
            int ripe = 0;
            for (int32_t slot = 0; tree && slot < tree->GetSlotCount(); ++slot)
                if (TFruit* fruit = tree->GetFruit(slot); fruit && fruit->IsRipe())
                    ++ripe;
            m_ripe[kind] = ripe;
        }
    }

    // The next step toward one item of that kind for a guest or monkey; what it counts on is
    // claimed.
    Step Get(int32_t kind) {
        if (Claim(m_tray, kind))
            return {Need::kInTray, {}};
        for (auto it = m_ready.begin(); it != m_ready.end(); ++it)
            if (it->first == kind) {
                if (m_freeSlots <= 0)
                    return {Need::kBlocked, {}};
                const Click click = it->second;
                m_ready.erase(it);
                --m_freeSlots;

                return {Need::kClick, click};
            }
        if (Claim(m_making, kind))
            return {Need::kWait, {}};
        if (const int32_t pipe = kind & TItem::kPipeMask) {
            const Step before = Get(kind & ~TItem::kPipeMask);
            if (before.need != Need::kInTray)
                return before;
            return StationClick(kPipeTray01 + pipe / TItem::kPipe1 - 1, "pipe tray", false);
        }
        if (kind & TItem::kIce) {
            const Step before = Get(kind & ~TItem::kIce);
            if (before.need != Need::kInTray)
                return before;
            if (m_freeIceBoxes.empty())
                return {Need::kWait, {}};
            TStation* box = m_freeIceBoxes.back();
            m_freeIceBoxes.pop_back();
            ++m_freeSlots;
            return {Need::kClick, {CentreOf(*box), "ice box"}};
        }
        if (kind == item::kSoda)
            return StationClick(kSodaBox, "soda stand", true);
        if (kind == item::kIceCream)
            return StationClick(kIceCreamBox, "ice-cream stand", true);
        if (kind == TItem::kCoconut)
            return StationClick(kCoconutBox, "coconut box", true);
        if (TItem::IsFruit(kind)) {
            const int tree = kind == TItem::kFruit1 ? kTree01 : kTree02;
            if (m_ripe[tree] <= 0)
                return {Need::kWait, {}};
            const Step step = StationClick(tree, "tree", true);
            if (step.need == Need::kClick)
                --m_ripe[tree];
            return step;
        }
        if (kind == TItem::kJuice1 || kind == TItem::kJuice2) {
            const Step fruit = Get(kind == TItem::kJuice1 ? TItem::kFruit1 : TItem::kFruit2);
            if (fruit.need != Need::kInTray)
                return fruit;
            if (!m_freeBlender)
                return {Need::kWait, {}};
            m_freeBlender = false;
            ++m_freeSlots;
            return {Need::kClick, {CentreOf(*m_stations->GetBlenderEngine()), "blender"}};
        }
        if ((kind & TItem::kDrinkMask) == kind && kind != 0) {
            if (m_drinkRoom <= 0)
                return {Need::kWait, {}};
            const Step step = StationClick(kDrinkPlate01 + kind / item::kDrinkStep - 1, "drink plate", false);
            if (step.need == Need::kClick)
                --m_drinkRoom;
            return step;
        }
        return {Need::kBlocked, {}};
    }

    // Drinks on the places that no want needs make room for others.
    void CountDrinkRoom(const std::vector<Want>& wants) {
        for (const int32_t drink : m_placedDrinks)
            if (std::any_of(wants.begin(), wants.end(), [drink](const Want& want) {
                    return (want.kind & ~(TItem::kIce | TItem::kPipeMask)) == drink;
                }))
                --m_drinkRoom;
    }

    // Claims a carried item of that kind alone, without planning how else to get one.
    bool Carries(int32_t kind) { return Claim(m_tray, kind); }
    int FreeSlots() const { return m_freeSlots; }
    bool TrayFull() const { return m_freeSlots <= 0; }
    // Whether carried items no want can use should go into the bin (the view is used up by the
    // look).
    bool JunkFillsTray(const std::vector<Want>& wants);
    // Carried items no want has claimed.
    bool HasUnclaimed() const { return !m_tray.empty(); }
    TStation* TrashBin() const { return m_stations->GetTrashBin(); }

private:
    static bool Claim(std::vector<int32_t>& from, int32_t kind) {
        const auto found = std::find(from.begin(), from.end(), kind);
        if (found == from.end())
            return false;
        from.erase(found);
        return true;
    }
    void AddPlace(TItemTray* place, const char* what) {
        if (place && place->GetItem() && !place->IsReserved())
            m_ready.push_back({place->GetItem()->GetType(), {CentreOf(*place), what}});
    }
    Step StationClick(int kind, const char* what, bool takesSlot) {
        const auto found = m_byKind.find(kind);
        if (found == m_byKind.end())
            return {Need::kBlocked, {}};
        if (takesSlot) {
            if (m_freeSlots <= 0)
                return {Need::kBlocked, {}};
            --m_freeSlots;
        }
        return {Need::kClick, {CentreOf(*found->second), what}};
    }

    TStationHolder* m_stations = nullptr;
    TWaiter* m_waiter = nullptr;
    std::multimap<int, TStation*> m_byKind;
    std::vector<int32_t> m_tray;
    int m_freeSlots = 0;
    std::vector<std::pair<int32_t, Click>> m_ready;
    std::vector<int32_t> m_making;
    bool m_freeBlender = false;
    int m_drinkRoom = 0;
    std::vector<int32_t> m_placedDrinks;
    std::vector<TStation*> m_freeIceBoxes;
    std::map<int, int> m_ripe;
};


bool BarView::JunkFillsTray(const std::vector<Want>& wants) {
    const size_t carried = m_tray.size();
    if (carried == 0)
        return false;
    const size_t capacity = size_t(m_waiter->GetCapacity());
    for (const Want& want : wants)
        if (want.kind != TCustomer::kRequestMenu && want.kind != TCustomer::kRequestMoney)
            Get(want.kind);
    // The bin takes the whole tray: only junk goes, or a full tray holding some.
    return (m_tray.size() == carried && carried + 1 >= capacity) || (!m_tray.empty() && carried == capacity);
}

} // namespace

class LevelBot::Player {
public:
    Player(LevelResult& result, BotInput input) : m_result(result), m_input(std::move(input)) {}

    bool Frame(double seconds) {
        TAppLevelSession* session = TAppLevelSession::Get();
        if (!session || !session->GetTaskHolder())
            return false;
        m_clock += seconds;
        if (session->IsLevelOver()) {
            TTaskHolder& tasks = *session->GetTaskHolder();
            m_result.ended = true;
            m_result.earned = tasks.GetEarned();
            m_result.goal = tasks.GetGoal();
            m_result.expert = tasks.GetExpert();
            m_result.seconds = m_clock;
            return true;
        }
        TCharacterHolder& characters = *session->GetCharacterHolder();
        if (!m_counted) {
            m_counted = true;
            for (int32_t table = 0; table < TCharacterHolder::kTableCount; ++table)
                m_result.guests += int(characters.GetLine(table).size());
        }
        Track(characters);
        if (m_settle > 0) {
            --m_settle;
            return false;
        }
        // More clicks at the same station go one a frame, as a player's would.
        if (!m_pending.empty()) {
            const Click click = m_pending.front();
            m_pending.erase(m_pending.begin());
            Send(click);
            return false;
        }
        TWaiter* waiter = characters.GetWaiter();
        if (waiter->IsIdle() && !waiter->GetTarget() && characters.GetStationQueue().empty()) {
            if (Act(characters))
                return false;
        }
        PickUpCoins(*session->GetItemHolder());
        return false;
    }

private:
    // Since when each guest and monkey waits for what it now asks.
    void Track(TCharacterHolder& characters) {
        for (int32_t table = 0; table < TCharacterHolder::kTableCount; ++table) {
            TCustomer* guest = characters.GetTableCustomer(table);
            auto& seen = m_tables[table];
            // A guest keeps its place in the line of those waiting from when it sat down.
            if (guest != seen.guest) {
                seen = TableSeen{guest, m_clock, false, false};
            }
            if (guest && !seen.served &&
                (guest->GetState() == TCustomer::kMoodUp || guest->GetState() == TCustomer::kExitHappy)) {
                seen.served = true;
                ++m_result.served;
            }
            if (guest && !seen.left && guest->GetState() == TCustomer::kExitAngry) {
                seen.left = true;
                if (std::getenv("QZ_BOT_TRACE"))
                    std::printf("%6.1f table %d: the guest leaves angry, %zu orders left\n", m_clock, table + 1,
                                guest->GetOrders().size());
            }
        }
        for (int32_t slot = 0; slot < TCharacterHolder::kMonkeySlotCount; ++slot) {
            TMonkey* monkey = characters.GetMonkey(slot);
            auto& seen = m_monkeys[slot];
            if (monkey != seen.monkey) {
                seen.monkey = monkey;
                seen.since = m_clock;
            }
        }
    }

    std::vector<Want> Wants(TCharacterHolder& characters) {
        std::vector<Want> wants;
        TStationHolder& stations = *TAppLevelSession::Get()->GetStationHolder();
        for (int32_t table = 0; table < TCharacterHolder::kTableCount; ++table) {
            TCustomer* guest = characters.GetTableCustomer(table);
            const int32_t request = guest ? guest->GetRequest() : 0;
            if (request == 0)
                continue;
            for (const auto& object : stations.GetObjects())
                if (object->GetType() == kTable && object->GetIndex() == table) {
                    const Click deliver{CentreOf(*object), "table " + std::to_string(table + 1)};
                    wants.push_back({m_tables[table].since, request, deliver});
                    if (guest->GetState() == TCustomer::kOrderWait && guest->GetOrders().size() >= 2)
                        wants.push_back({m_tables[table].since, guest->GetOrders()[1], deliver, true});
                }
        }
        for (int32_t slot = 0; slot < TCharacterHolder::kMonkeySlotCount; ++slot) {
            TMonkey* monkey = characters.GetMonkey(slot);
            if (!monkey || monkey->GetState() != TMonkey::kOrderWait || monkey->GetWantedItem() == 0)
                continue;
            wants.push_back({m_monkeys[slot].since, monkey->GetWantedItem(),
                             {CentreOf(*monkey), "monkey " + std::to_string(slot + 1)}});
        }
        // What is asked now comes first, the longest-waiting first; then the orders shown next.
        std::stable_sort(wants.begin(), wants.end(),
                         [](const Want& a, const Want& b) { return a.next != b.next ? b.next : a.since < b.since; });
        return wants;
    }

    // Water lifts a guest's mood: carried, it goes to the guest in the worst mood; fetched from a
    // ready cooler once the worst mood is down to fetchAtMood (kCarriedOnly: not fetched).
    bool Water(TCharacterHolder& characters, int32_t fetchAtMood) {
        TCustomer* worst = nullptr;
        int32_t table = -1;
        for (int32_t t = 0; t < TCharacterHolder::kTableCount; ++t) {
            TCustomer* guest = characters.GetTableCustomer(t);
            if (guest && guest->GetRequest() != 0 && (!worst || guest->GetMood() < worst->GetMood())) {
                worst = guest;
                table = t;
            }
        }
        TWaiter& waiter = *characters.GetWaiter();
        TStationHolder& stations = *TAppLevelSession::Get()->GetStationHolder();
        if (waiter.HasItem(item::kWater)) {
            if (!worst)
                return false;
            for (const auto& object : stations.GetObjects())
                if (object->GetType() == kTable && object->GetIndex() == table)
                    return Send({CentreOf(*object), "water to table " + std::to_string(table + 1)});
            return false;
        }
        if (!worst || worst->GetMood() > fetchAtMood || !waiter.HasFreeTraySlot())
            return false;
        for (const auto& object : stations.GetObjects())
            if (auto* cooler = dynamic_cast<TCooler*>(object.get()); cooler && cooler->GetState() == TCooler::kReady)
                return Send({CentreOf(*cooler), "cooler"});
        return false;
    }

    bool Act(TCharacterHolder& characters) {
        if (Water(characters, kCarriedOnly))
            return true;
        const std::vector<Want> wants = Wants(characters);
        // What nobody waits for goes into the bin before the tray runs short of room.
        if (BarView look; look.JunkFillsTray(wants))
            if (TStation* bin = look.TrashBin())
                return Send({CentreOf(*bin), "trash bin"});
        // A menu, a bill or a carried item takes one walk to the table: done first.
        BarView carried;
        for (const Want& want : wants)
            if (!want.next && (IsTableCall(want.kind) || carried.Carries(want.kind)))
                return Send(want.deliver);
        if (Water(characters, kUrgentWaterMood))
            return true;
        BarView bar;
        bar.CountDrinkRoom(wants);
        bool blocked = false;
        for (size_t w = 0; w < wants.size(); ++w) {
            if (IsTableCall(wants[w].kind))
                continue;
            const Step step = bar.Get(wants[w].kind);
            blocked = blocked || (step.need == Need::kBlocked && !wants[w].next);
            // What the next orders need is fetched while a tray slot stays free for what is asked.
            if (step.need != Need::kClick || (wants[w].next && bar.FreeSlots() < 1))
                continue;
            // Other wants that need a click at the same station share the walk.
            for (size_t other = w + 1; other < wants.size(); ++other) {
                if (IsTableCall(wants[other].kind))
                    continue;
                const Step more = bar.Get(wants[other].kind);
                if (more.need == Need::kClick && more.click.what == step.click.what &&
                    more.click.at.x == step.click.at.x && more.click.at.y == step.click.at.y &&
                    (!wants[other].next || bar.FreeSlots() >= 1))
                    m_pending.push_back(more.click);
            }
            return Send(step.click);
        }
        if (Water(characters, kWaterMood))
            return true;
        // A tray full of what nobody waits for, or stuck for long: it goes into the bin.
        if (bar.TrayFull() && (bar.HasUnclaimed() || (blocked && m_clock - m_lastClick > kStuckSeconds)))
            if (TStation* bin = bar.TrashBin())
                return Send({CentreOf(*bin), "trash bin"});
        return false;
    }

    static bool IsTableCall(int32_t kind) { return kind == TCustomer::kRequestMenu || kind == TCustomer::kRequestMoney; }

    bool Send(const Click& click) {
        if (std::getenv("QZ_BOT_TRACE")) {
            std::string tray;
            TWaiter* waiter = TAppLevelSession::Get()->GetCharacterHolder()->GetWaiter();
            for (int32_t slot = 0; slot < waiter->GetCapacity(); ++slot)
                tray += " " + std::to_string(waiter->GetTrayItem(slot) ? waiter->GetTrayItem(slot)->GetType() : 0);
            std::string wants;
            for (const Want& want : Wants(*TAppLevelSession::Get()->GetCharacterHolder()))
                wants += " " + want.deliver.what + ":" + std::to_string(want.kind);
            std::printf("%6.1f %s (tray%s; wants%s)\n", m_clock, click.what.c_str(), tray.c_str(), wants.c_str());
            std::fflush(stdout);
        }
        m_input.click(int(std::lround(click.at.x)), int(std::lround(click.at.y)));
        m_input.move(10, 10);
        m_settle = kClickSettle;
        m_lastClick = m_clock;
        ++m_result.clicks;
        return true;
    }

    void PickUpCoins(TItemHolder& items) {
        for (const auto& item : items.GetItems()) {
            if (!item || item->IsDone() || item->IsPassive())
                continue;
            const int32_t kind = item->GetType();
            if (!(kind & TItem::kCoinMask) && !(kind & TItem::kStarMask))
                continue;
            const TVec2 at = CentreOf(*item);
            m_input.move(int(std::lround(at.x)), int(std::lround(at.y)));
            return;
        }
    }

    struct TableSeen {
        TCustomer* guest = nullptr;
        double since = 0;
        bool served = false;
        bool left = false;
    };
    struct MonkeySeen {
        TMonkey* monkey = nullptr;
        double since = 0;
    };
    LevelResult& m_result;
    BotInput m_input;
    double m_clock = 0;
    double m_lastClick = 0;
    int m_settle = 0;
    std::vector<Click> m_pending;
    bool m_counted = false;
    TableSeen m_tables[TCharacterHolder::kTableCount];
    MonkeySeen m_monkeys[TCharacterHolder::kMonkeySlotCount];
};


LevelBot::LevelBot(LevelResult& result, BotInput input) : m_player(std::make_unique<Player>(result, std::move(input))) {}
LevelBot::~LevelBot() = default;

bool LevelBot::Frame(double seconds) { return m_player->Frame(seconds); }

} // namespace qzgametest
