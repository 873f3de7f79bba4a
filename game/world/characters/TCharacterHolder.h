#pragma once
// Every character of one level: the waiter, the bartender, the customers of the five tables'
// lines, seated one at a time per table, and the stations the player clicked for the waiter, in
// click order. It hands the idle waiter the next station, decides when each customer enters,
// steps the seated ones and deletes the ones that are done; while it lives a bursting firework
// cheers its seated guests. One per level, made, driven and deleted by the level session. Main
// thread only.

#include "core/foundation/TVec2.h"
#include "game/core/data/game_tables.h"
#include "game/effects/flying/TFXHandOver.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TBartender;
class TCustomer;
class TDog;
class TMonkey;
class TStation;
class TWaiter;

class TCharacterHolder : public TFXGuestCheer {
public:
    static constexpr int32_t kTableCount = bar::kTables;
    static constexpr int32_t kMonkeySlotCount = bar::kMonkeyTables;
    // The pipe trays light a customer for the drinks their pipe goes on.
    static constexpr int32_t kFirstPipeTrayKind = 20;
    static constexpr int32_t kLastPipeTrayKind = 22;

    // Guests of one line (or monkeys of one monkey line) past this many are left out, named
    // once: a table serves a guest in ten seconds at best, so even the longest level (an hour)
    // could not see a third of them.
    static constexpr int kMaxLineGuests = 1000;

    // Arrival time to customer; equal times keep their file order.
    using TLine = std::multimap<float, std::unique_ptr<TCustomer>>;
    using TMonkeyLine = std::multimap<float, std::unique_ptr<TMonkey>>;

    // Builds the waiter, the bartender and the customers of the current level's lines.
    TCharacterHolder();
    ~TCharacterHolder() override;
    TCharacterHolder(const TCharacterHolder&) = delete;
    TCharacterHolder& operator=(const TCharacterHolder&) = delete;

    // One frame of the game timer: the clock, the waiter, the bartender, the seated customers and
    // present monkeys and the arrivals, then the dog.
    void Update();
    // Characters take neither hover nor clicks: customers are reached through their tables.
    bool UpdateHover() { return false; }
    bool OnClick() { return false; }
    class TObject* GetHoveredCharacter() const { return nullptr; }
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }
    // Every seated customer (and present monkey) is done; the next update deletes them.
    void DismissAll();
    // n above 0 raises every seated customer's mood by n, else lowers it by -n.
    void ChangeCustomersMood(int32_t n);
    // The most the level's guests and monkeys still to come can pay: every bill, the best coin of
    // each guest's tip and each monkey's, and with a salute one such coin more a guest.
    int64_t GetMostTheyPay(bool salute) const;
    int32_t GetCustomerCount() const { return m_seatedCount; }
    int32_t GetSeatedGuestCount() const override { return m_seatedCount; }
    // Table by table: mood up by the guest's "mood_from_stars", its salute coin, its spray.
    int32_t CheerSeatedGuests() override;
    int32_t GetMonkeyCount() const { return m_monkeyCount; }
    // Null outside 0..1 or while none is present.
    TMonkey* GetMonkey(int32_t slot) const;
    // Null when the level has none.
    TDog* GetDog() const { return m_dog.get(); }
    TWaiter* GetWaiter() const { return m_waiter.get(); }
    TBartender* GetBartender() const { return m_bartender.get(); }
    // Null outside 0..4 or at a free table.
    TCustomer* GetTableCustomer(int32_t table) const;
    void LockCustomers() { m_customersHeld = true; }
    void UnlockCustomers() { m_customersHeld = false; }
    bool AreCustomersHeld() const { return m_customersHeld; }
    void LockMonkeys() { m_monkeysHeld = true; }
    void UnlockMonkeys() { m_monkeysHeld = false; }
    bool AreMonkeysHeld() const { return m_monkeysHeld; }

    // The station's task is enqueued and the station joins the waiter's queue.
    void EnqueueStation(TStation* station);
    // Every entry of the station; the waiter walking to it stops.
    void RemoveFromQueue(TStation* station);
    // Every entry of `from` becomes `to`, and so does the waiter's target.
    void ReplaceInQueue(TStation* from, TStation* to);
    // Recomputes which seated customers and present monkeys glow: those whose request the
    // waiter carries or can have from a queued station.
    void UpdateHighlights();

    float GetClock() const { return m_clock; }
    const std::vector<TStation*>& GetStationQueue() const { return m_stationQueue; }
    const TLine& GetLine(int32_t table) const { return m_lines[table]; }
    const TMonkeyLine& GetMonkeyLine(int32_t slot) const { return m_monkeyLines[slot]; }
    OC50::TVec2 GetTablePosition(int32_t table) const { return m_tablePositions[table]; }

private:
    void BuildLine(int32_t table, TDataElement line);
    void BuildMonkeyLine(int32_t slot, TDataElement line);
    // Whether the waiter carries the kind or a queued station can give it.
    bool CanServe(int32_t request) const;
    // A guest's slot for one frame: a done guest is deleted (and the next one of its line, when
    // its time has passed, waits its delay), a present one steps, and a free slot takes the
    // next guest of its line when its time has come. Answers the change of the present count.
    template <class TGuest, class TGuestLine>
    int32_t UpdateSlot(std::unique_ptr<TGuest>& present, TGuestLine& line, bool held, bool timeLeft, float dt);

    bool m_paused = false;
    std::unique_ptr<TWaiter> m_waiter;
    std::unique_ptr<TBartender> m_bartender;
    float m_clock = 0.0f;
    std::vector<TStation*> m_stationQueue;
    bool m_customersHeld = false;
    TLine m_lines[kTableCount];
    int32_t m_seatedCount = 0;
    std::unique_ptr<TCustomer> m_tableCustomers[kTableCount];
    OC50::TVec2 m_tablePositions[kTableCount];
    bool m_monkeysHeld = false;
    int32_t m_monkeyCount = 0;
    TMonkeyLine m_monkeyLines[kMonkeySlotCount];
    std::unique_ptr<TMonkey> m_monkeys[kMonkeySlotCount];
    std::unique_ptr<TDog> m_dog;
};
