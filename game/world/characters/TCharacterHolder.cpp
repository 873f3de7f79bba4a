/*
 * Builds the level's characters from its data and runs them frame by frame. The constructor sorts
 * the guests of each line by arrival time; Update advances a shared clock, hands the idle waiter
 * the next clicked station, and lets UpdateSlot move guests from the front of a line into its
 * table or monkey slot and delete them when done. Each slot holds one guest at a time, and the
 * counts follow what UpdateSlot returns. Changes to the station queue made through the public
 * methods end in UpdateHighlights, which lights the guests whose wish the waiter or a queued
 * station can meet. While building, level data that cannot be used is named in the log and
 * skipped.
 */
#include "game/world/characters/TCharacterHolder.h"

#include "core/foundation/log.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/TStoreState.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/level_file.h"
#include "game/core/player/player_progress.h"
#include "game/core/data/store_config.h"
#include "game/world/characters/TBartender.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/characters/TDog.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/stations/TStation.h"
#include "game/world/characters/TWaiter.h"
#include "game/world/items/TItem.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>
#include <string>

using OC50::TString;

namespace {

// Seconds after the level's start; past the longest level a guest would never come.
float ArrivalSeconds(TDataElement element) {
    // A guest without a time reads 0 and so comes as soon as the clock has moved and its slot is
    // free.
    return RangedFloat(element, "abs_time", kLevelSeconds, 0.0f);
}

// Names the line elements of the level beyond its tables ("line6", "monkey_line3"): nobody of
// them comes; and the elements no reader of a level knows ("bonus_line1"), which count for nothing.
void NameLevelElementsLeftOut(TDataElement level, int32_t tables, int32_t monkeyTables) {
    for (TDataElement e = level ? level->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        const std::string name = e->Value();
        const bool monkeys = name.rfind("monkey_line", 0) == 0;
        // The lengths of "monkey_line" and "line", so that what follows is the line's number.
        const size_t digits = monkeys ? 11 : 4;
        if (name == "tasks")
            continue;
        if (!monkeys && name.rfind("line", 0) != 0) {
            WriteWarningOnce(TString::Format("Warning: %s is no element of a level; it is left out", DescribeElement(e)));
            continue;
        }
        const std::string number = name.substr(digits);
        const int32_t count = monkeys ? monkeyTables : tables;
        // Accepts just the spelling the constructor looks up: one or two digits, no leading zero,
        // from 1 to count. With five tables "line5" passes, while "line6", "line05" and a bare
        // "line" are named. The length is checked before the digits are added up, so a long number
        // cannot overflow.
        const bool known = !number.empty() && number.size() <= 2 && number.find_first_not_of("0123456789") ==
                                                                          std::string::npos &&
                           number[0] != '0' &&
                           (number.size() == 1 ? number[0] - '0' : (number[0] - '0') * 10 + (number[1] - '0')) <= count;
        if (!known)
            WriteWarningOnce(TString::Format("Warning: %s: the level has %d %s; nobody of it comes",
                                             DescribeElement(e), int(count), monkeys ? "monkey lines" : "lines"));
    }
}

// What the level's equipment lacks to make the item, empty when it makes it (or the item is none
// a guest orders from a station): its base from a stand, a tree, the coconut box, the juice bar
// or the drink plates; ice from an ice box (drinks only); pipe n from pipe tray n (coconuts,
// juices and drinks).
std::string WhatTheBarLacks(int32_t code, const TStoreState& s) {
    // An item code packs its base, its ice flag and its pipe number into separate bits. Stripping
    // ice and pipe leaves the base to compare; a base that lies wholly inside the drink bits gives
    // the drink's number, and 0 means it is no drink.
    const int32_t pipe = (code & item::kPipeMask) / item::kPipeStep;
    const bool ice = (code & item::kIce) != 0;
    const int32_t base = code & ~(item::kPipeMask | item::kIce);
    const int32_t drink = (base & item::kDrinkMask) == base ? base / item::kDrinkStep : 0;
    std::string lacks;
    bool takesPipe = true;
    // Gathers all that is missing instead of stopping at the first, parted by commas: a juice of
    // the first fruit on a bare level gives "a blender and a juice place, tree 1".
    auto need = [&lacks](bool has, const std::string& what) {
        if (!has)
            lacks += (lacks.empty() ? "" : ", ") + what;
    };
    if (base == item::kSoda) {
        need(s.soda_st > 0, "a soda stand");
        takesPipe = false;
    } else if (base == item::kIceCream) {
        need(s.ice_cream_st > 0, "an ice-cream stand");
        takesPipe = false;
    } else if (base == item::kFruit01 || base == item::kFruit02) {
        need((base == item::kFruit01 ? s.fruits_amount01 : s.fruits_amount02) > 0,
             base == item::kFruit01 ? "tree 1" : "tree 2");
        takesPipe = false;
    } else if (base == item::kCoconut) {
        need(s.coconuts_amount > 0, "a coconut box");
    } else if (base == item::kJuice01 || base == item::kJuice02) {
        need(s.blenders_amount > 0 && s.juice_places_amount > 0, "a blender and a juice place");
        need((base == item::kJuice01 ? s.fruits_amount01 : s.fruits_amount02) > 0,
             base == item::kJuice01 ? "tree 1" : "tree 2");
    } else if (drink > 0) {
        // Plates are counted from the first, so drink 3 needs at least three of them.
        need(s.drinks_amount >= drink, "drink plate " + std::to_string(drink));
        need(s.drink_places_amount > 0, "a drink place");
    } else {
        // Code 0, as well as any base not listed above, ends here with nothing lacking, so the
        // caller stays silent about it.
        return std::string();
    }
    if (ice)
        need(drink > 0 && s.ice_boxes_amount > 0, drink > 0 ? "an ice box" : "ice for it (drinks only)");
    // Pipe n likewise needs n trays. On an item that takes no pipe the check fails whatever the
    // level has, as ice does on anything but a drink.
    if (pipe > 0)
        need(takesPipe && s.pipes_amount >= pipe,
             takesPipe ? "pipe tray " + std::to_string(pipe) : std::string("a pipe for it"));
    return lacks;
}

// Names each order of the guest's element the level's equipment cannot make, once a level; the
// guest still comes (a bar not upgraded may be meant to lose guests).
void NameOrdersTheBarCannotMake(TDataElement guest) {
    TLevelSession* session = TLevelSession::GetInstance();
    if (!session || !guest)
        return;
    // A monkey's one order and a customer's numbered ones; asked by name, so a guest's other
    // attributes stay for the level's reading to name.
    std::vector<TString> names{TString("order")};
    for (int i = 1; i <= TCustomer::kMaxOrders; ++i)
        names.push_back(TString::Format("order_%d", i));
    for (const TString& name : names) {
        if (!guest->Has(name.CStr()))
            continue;
        const TString text = guest->KeyText(name.CStr());
        const std::string lacks = WhatTheBarLacks(GetItemKindByName(text), session->GetStoreState());
        if (!lacks.empty())
            WriteWarningOnce(TString::Format("Warning: %s \"%s\" is \"%s\", which the level cannot make: it has no %s",
                                             DescribeElement(guest), name, text, lacks.c_str()));
    }
}

} // namespace

// Guests are built once, up front, and wait in their lines until Update seats them. The waiter and
// the bartender are made before any guest.
TCharacterHolder::TCharacterHolder() {
    TDataElement level = FindLevelElement(GetLevelNumber());
    TDataElement root = TCustomer::ConfigRoot();
    TDataElement tables = FirstOfName(root, "tables_pos");
    // Without the tables' places nobody is seated (one line); a missing level element is logged
    // by its lookup. Both leave the lines empty.
    if (!tables)
        OC50::WriteLog(TString("Warning: TCharacterHolder: config/c_customers.xml has no \"tables_pos\"; no "
                               "customer comes"));
    m_waiter = std::make_unique<TWaiter>();
    m_waiter->InitFromLevel(level);
    m_bartender = std::make_unique<TBartender>();
    // Tables count from 0 here and from 1 in the files: table 0 takes its place from "pos01" and
    // its guests from "line1".
    for (int32_t i = 0; i < kTableCount; ++i) {
        m_tablePositions[i] = RangedPlace(tables, TString::Format("pos%02d", int(i + 1)).CStr());
        if (level && tables)
            BuildLine(i, FirstOfName(level, TString::Format("line%d", int(i + 1)).CStr()));
    }
    for (int32_t j = 0; j < kMonkeySlotCount; ++j)
        if (level)
            BuildMonkeyLine(j, FirstOfName(level, TString::Format("monkey_line%d", int(j + 1)).CStr()));
    NameLevelElementsLeftOut(level, kTableCount, kMonkeySlotCount);
    if (AttributeInt(level, "dog") > 0)
        m_dog = std::make_unique<TDog>();
    // Last, so a firework that asks for guests finds every line built; the destructor withdraws it
    // first for the same reason.
    TFXHandOver::SetLevelGuests(this);
}

// Turns one line element into waiting customers. A null line leaves the table without guests, and
// a customer that cannot be built is skipped while the rest of the line still comes.
void TCharacterHolder::BuildLine(int32_t table, TDataElement line) {
    int position = 0;
    for (TDataElement element = line ? line->FirstChildElement() : nullptr; element;
         element = element->NextSiblingElement()) {
        // Counts skipped customers too, so position matches the element's place in the file and
        // the limit holds for elements read, not for guests built.
        if (++position > kMaxLineGuests) {
            WarnDataElement(line, TString::Format("holds more than %d guests; the rest are left out", kMaxLineGuests));
            break;
        }
        // The level's types lie two below those of the customer file: type 0 there is looked up as
        // 2. The sum is made in 64 bits because a type near INT32_MAX would overflow before it
        // could be refused.
        const int64_t type = int64_t(AttributeInt(element, "type")) + 2;
        if (type > INT32_MAX || !TCustomer::FindTypeElement(int32_t(type))) {
            WarnDataElement(element, TString::Format("customer %d of line%d has type \"%s\", which has no element "
                                                     "in config/c_customers.xml; not built",
                                                     position, int(table + 1), element.QuotedText("type")));
            LeaveOutElement(element);
            continue;
        }
        auto customer = std::make_unique<TCustomer>(int32_t(type), table);
        customer->SetPosition(m_tablePositions[table]);
        customer->InitFromLevel(element);
        // Checked before the customer joins the line, so every waiting guest has at least one
        // order.
        if (customer->GetOrders().empty()) {
            WarnDataElement(element, TString::Format("customer %d of line%d orders nothing the game knows; not built",
                                                     position, int(table + 1)));
            LeaveOutElement(element);
            continue;
        }
        NameOrdersTheBarCannotMake(element);
        // The line takes ownership and sorts by arrival, so its first entry is the next guest even
        // if the file lists the guests out of order.
        m_lines[table].emplace(ArrivalSeconds(element), std::move(customer));
    }
}

// The same scheme as BuildLine, but a monkey has no type to look up and a single order, whose kind
// is 0 when the name is unknown.
void TCharacterHolder::BuildMonkeyLine(int32_t slot, TDataElement line) {
    int position = 0;
    for (TDataElement element = line ? line->FirstChildElement() : nullptr; element;
         element = element->NextSiblingElement()) {
        if (++position > kMaxLineGuests) {
            WarnDataElement(line, TString::Format("holds more than %d monkeys; the rest are left out", kMaxLineGuests));
            break;
        }
        auto monkey = std::make_unique<TMonkey>(slot);
        monkey->InitFromLevel(element);
        // It could never be served, and would only leave angry.
        if (monkey->GetOrderKind() == 0) {
            WarnDataElement(element, TString::Format("monkey %d of monkey_line%d orders \"%s\", which the game does "
                                                     "not know; not built",
                                                     position, int(slot + 1), element.QuotedText("order").CStr()));
            LeaveOutElement(element);
            continue;
        }
        NameOrdersTheBarCannotMake(element);
        m_monkeyLines[slot].emplace(ArrivalSeconds(element), std::move(monkey));
    }
}

// An upper bound over the waiting lines only; guests already in a slot have left them and are not
// counted. If the best coin were worth 50, a customer ordering items of 30 and 20 would add 100,
// or 150 with a salute.
int64_t TCharacterHolder::GetMostTheyPay(bool salute) const {
    int64_t coin = 0;
    for (int32_t kind : {TItem::kCoinExtra, TItem::kCoinGold, TItem::kCoinSilver, TItem::kCoinCopper})
        coin = std::max<int64_t>(coin, GetItemCost(kind));
    int64_t most = 0;
    for (const TLine& line : m_lines)
        for (const auto& [arrival, customer] : line) {
            most += coin * (salute ? 2 : 1);
            // An item with a negative cost counts as 0, so it cannot pull the bound down.
            for (int32_t order : customer->GetOrders())
                most += std::max(0, GetItemCost(order));
        }
    // Monkeys add one coin each, salute or not, since CheerSeatedGuests goes through the tables
    // only.
    for (const TMonkeyLine& line : m_monkeyLines)
        most += coin * int64_t(line.size());
    return most;
}

TCharacterHolder::~TCharacterHolder() {
    // Before anything is deleted, so that no firework can cheer guests of a holder that is half
    // gone.
    TFXHandOver::ClearLevelGuests(this);
    // The waiter first, the bartender after her; then each table's customers, seated first; then
    // the monkeys and the dog.
    m_waiter.reset();
    // A unique_ptr's reset() clears the pointer before it deletes the object, so a call back into
    // this holder from a destructor meets null here. UpdateHighlights and the queue methods test
    // for that.
    m_bartender.reset();
    for (int32_t i = 0; i < kTableCount; ++i) {
        m_tableCustomers[i].reset();
        m_lines[i].clear();
    }
    for (int32_t j = 0; j < kMonkeySlotCount; ++j) {
        m_monkeys[j].reset();
        m_monkeyLines[j].clear();
    }
    m_dog.reset();
}

// Runs in a fixed order: clock, station hand-over, waiter, bartender, guests, dog. A pause stops
// all of it, including the deletion of guests that are done.
void TCharacterHolder::Update() {
    if (m_paused)
        return;
    const float dt = TGlobals::GetInstance()->GetGameTimer().GetDelta();
    // Holding the customers stops the one clock both kinds of line are timed by, so monkeys whose
    // time has not come wait as well. Holding the monkeys leaves the clock running.
    if (!m_customersHeld)
        m_clock += dt;
    // Out of the queue before she takes it: a station she reaches at once finishes its task
    // with the queue as it now is.
    if (m_waiter && m_waiter->IsIdle() && !m_stationQueue.empty()) {
        TStation* next = m_stationQueue.front();
        m_stationQueue.erase(m_stationQueue.begin());
        m_waiter->SetTarget(next);
    }
    if (m_waiter)
        m_waiter->Update(dt);
    if (m_bartender)
        m_bartender->Update(dt);
    TLevelSession* session = TLevelSession::GetInstance();
    TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr;
    // Without a session or task holder this is false: no new guest enters, but those present still
    // go on.
    const bool timeLeft = tasks && tasks->GetTimeLeftFraction() > 0.0f;
    // UpdateSlot answers 1 for an arrival, -1 for a removal and 0 otherwise, which keeps the count
    // equal to the taken tables.
    for (int32_t i = 0; i < kTableCount; ++i)
        m_seatedCount += UpdateSlot(m_tableCustomers[i], m_lines[i], m_customersHeld, timeLeft, dt);
    for (int32_t j = 0; j < kMonkeySlotCount; ++j)
        m_monkeyCount += UpdateSlot(m_monkeys[j], m_monkeyLines[j], m_monkeysHeld, timeLeft, dt);
    // Last, so that the items it collects go in the item holder's update of this frame.
    if (m_dog)
        m_dog->Update(dt);
}

// One body serves customers and monkeys; a guest type has to offer IsDone, Update, Appear,
// SetDelayed, IsDelayed and UpdateDelay, and its line has to be sorted by arrival time.
template <class TGuest, class TGuestLine>
int32_t TCharacterHolder::UpdateSlot(std::unique_ptr<TGuest>& present, TGuestLine& line, bool held, bool timeLeft,
                                     float dt) {
    if (present && present->IsDone()) {
        present.reset();
        // A guest who is already overdue waits its own delay instead of taking the slot at once.
        // With the clock at 50, a next guest due at 42 is delayed, while one due at 60 simply
        // comes once the clock passes 60. While the line is held no delay is set.
        if (!held && !line.empty() && m_clock > line.begin()->first)
            line.begin()->second->SetDelayed();
        // The next guest comes from the following update on.
        return -1;
    }
    if (present) {
        present->Update(dt);
        return 0;
    }
    // This also stops a running delay: UpdateDelay is reached only while the slot is free, the
    // line is not held and time is left.
    if (held || !timeLeft || line.empty())
        return 0;
    auto first = line.begin();
    const bool arrives = first->second->IsDelayed() ? first->second->UpdateDelay(dt) : m_clock > first->first;
    if (!arrives)
        return 0;
    // The guest is moved out before its entry is erased, as erasing would delete it. It is in its
    // slot when Appear runs, but the count rises only after the return.
    present = std::move(first->second);
    line.erase(first);
    present->Appear();
    return 1;
}

// Only marks them, because deletion belongs to UpdateSlot; the counts drop there too. Guests still
// waiting in the lines are untouched and can come later.
void TCharacterHolder::DismissAll() {
    for (auto& customer : m_tableCustomers)
        if (customer)
            customer->SetDone(true);
    for (auto& monkey : m_monkeys)
        if (monkey)
            monkey->SetDone(true);
}

// -3 becomes MoodDown(3); 0 also takes the lower branch, as MoodDown(0).
void TCharacterHolder::ChangeCustomersMood(int32_t n) {
    for (auto& customer : m_tableCustomers) {
        if (!customer)
            continue;
        if (n >= 1)
            customer->MoodUp(n);
        else
            // -INT32_MIN does not fit: the largest fall does the same.
            customer->MoodDown(n == INT32_MIN ? INT32_MAX : -n);
    }
}

// Returns how many guests were cheered. One who is done but not yet deleted still sits in its slot
// and counts.
int32_t TCharacterHolder::CheerSeatedGuests() {
    int32_t cheered = 0;
    for (auto& customer : m_tableCustomers) {
        if (!customer)
            continue;
        customer->MoodUp(customer->GetMoodFromStars());
        customer->ProduceSaluteCoin();
        customer->StartSaluteSpray();
        ++cheered;
    }
    return cheered;
}

// The range is tested before the array is read, so any number may be asked for.
TCustomer* TCharacterHolder::GetTableCustomer(int32_t table) const {
    return table >= 0 && table < kTableCount ? m_tableCustomers[table].get() : nullptr;
}

TMonkey* TCharacterHolder::GetMonkey(int32_t slot) const {
    return slot >= 0 && slot < kMonkeySlotCount ? m_monkeys[slot].get() : nullptr;
}

// The queue keeps plain pointers it does not own, so a station has to be taken out with
// RemoveFromQueue before it is deleted. The same station may stand in the queue more than once.
// Highlights come last, since they read the queue.
void TCharacterHolder::EnqueueStation(TStation* station) {
    if (!station)
        return;
    station->Enqueue();
    m_stationQueue.push_back(station);
    UpdateHighlights();
}

void TCharacterHolder::RemoveFromQueue(TStation* station) {
    m_stationQueue.erase(std::remove(m_stationQueue.begin(), m_stationQueue.end(), station), m_stationQueue.end());
    // Update takes a station out of the queue before making it the target, so the erase above does
    // not cover the one she is walking to.
    if (m_waiter && m_waiter->GetTarget() == station)
        m_waiter->SetTarget(nullptr);
    UpdateHighlights();
}

void TCharacterHolder::ReplaceInQueue(TStation* from, TStation* to) {
    std::replace(m_stationQueue.begin(), m_stationQueue.end(), from, to);
    // The test of from keeps a null from matching a waiter who has no target, which would send her
    // off to the new station.
    if (m_waiter && from && m_waiter->GetTarget() == from)
        m_waiter->SetTarget(to);
    UpdateHighlights();
}

// Nothing is reserved by the answer: one carried item or one queued station can light several
// guests who want the same thing.
bool TCharacterHolder::CanServe(int32_t request) const {
    bool glow = m_waiter && request != 0 && m_waiter->HasItem(request);
    for (TStation* station : m_stationQueue) {
        if (station->CanGiveItem(request))
            glow = true;
        const int32_t kind = station->GetType();
        // A pipe tray also offers the carried drink it would put its pipe on.
        if (kind >= kFirstPipeTrayKind && kind <= kLastPipeTrayKind) {
            const int32_t pipe = station->GetProducedItemMask();
            const int32_t carried = m_waiter ? m_waiter->FindItemForPipe(pipe) : 0;
            // Compares the wish with the carried item once the tray's pipe is added: if she
            // carries drink 2 and the tray gives pipe 1, a guest wanting drink 2 with pipe 1
            // lights up, though neither holds that item yet.
            if (request == (carried | pipe))
                glow = true;
        }
    }
    return glow;
}

// Sets the glow of each present guest afresh, on or off, so a light that no longer holds goes out
// without any record of the earlier state.
void TCharacterHolder::UpdateHighlights() {
    // Null while she is made or deleted.
    for (auto& customer : m_tableCustomers)
        if (customer)
            customer->SetGlow(CanServe(customer->GetRequest()));
    for (auto& monkey : m_monkeys)
        if (monkey)
            monkey->SetGlow(CanServe(monkey->GetWantedItem()));
}
