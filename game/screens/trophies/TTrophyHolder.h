#pragma once
// The level's trophies: the six play counters of the current player with the trophies their
// thresholds award, the progress trophies (worlds finished, levels with every task done, levels
// at expert), the trophy for all the others, and the announcement of each trophy won: the
// numbers queue and show one at a time in a trophy panel on sprite-holder layer 0, each with
// its sound, while the level is paused and takes no clicks. Counters and trophies are written
// at once and committed with the level's result. One per level session; while it lives it
// binds the Lua global "TrophyButtonOkClick". Main thread only.

#include "game/core/runtime/game_lua.h"
#include "game/core/level/TTrophyCounters.h"

#include <cstdint>
#include <deque>
#include <memory>

class TPanelTrophy;

class TTrophyHolder : public TTrophyCounters, public OC50::TLuaBindable {
public:
    TTrophyHolder();
    // Drops the queue and the panel; the level's pause and input block, when held, are given
    // back.
    ~TTrophyHolder() override;

    // The Lua function it binds while it lives.
    static TGameGlobals<TTrophyHolder> LuaGlobals();
    TTrophyHolder(const TTrophyHolder&) = delete;
    TTrophyHolder& operator=(const TTrophyHolder&) = delete;

    // Lua "TrophyButtonOkClick": the shown panel fades out from its next step.
    void TrophyButtonOkClick();
    // Appends the trophy (0 to 28; others are logged and refused) without recording it. The
    // first number queued while the holder holds nothing pauses the level and blocks its clicks,
    // once, until the holder is idle again.
    void QueueTrophy(int32_t trophy);
    // Queues and records the trophy, then checks the trophy for all the others.
    void AwardTrophy(int32_t trophy);
    // Queues and records trophy 28 once each of 0 to 27 is earned.
    void CheckAllTrophies();

    void AddDrink() override;
    void AddJuice() override;
    void AddCustomer() override;
    void AddMonkey() override;
    void AddSalute() override;
    // A negative amount lowers the counter; it saturates at the ends of int.
    void AddTips(int32_t amount) override;

    // Worlds 1 to 3 finished: 18 to 20.
    void CheckWorldTrophies();
    // At least 20, 40, 60 levels with every task done: 21 to 23.
    void CheckTaskTrophies();
    // At least 20, 40, 60 levels at expert: 24 to 26.
    void CheckExpertTrophies();

    // The counters as stored; the setters award nothing.
    static int32_t GetDrinkCounter();
    static int32_t GetJuiceCounter();
    static int32_t GetCustomerCounter();
    static int32_t GetMonkeyCounter();
    static int32_t GetSaluteCounter();
    static int32_t GetTipsCounter();
    static void SetDrinkCounter(int32_t value);
    static void SetJuiceCounter(int32_t value);
    static void SetCustomerCounter(int32_t value);
    static void SetMonkeyCounter(int32_t value);
    static void SetSaluteCounter(int32_t value);
    static void SetTipsCounter(int32_t value);

    bool IsPanelShown() const { return m_panel != nullptr; }
    // Steps the panel; deletes it once finished; then, without a panel, shows the next queued
    // trophy with "audio/sfx/trophy_collected.ogg", or, idle, gives back the level's pause.
    void Update();

    const std::deque<int32_t>& GetQueue() const { return m_queue; }
    TPanelTrophy* GetPanel() const { return m_panel.get(); }
    // Whether the holder holds the level's pause and input block.
    bool HoldsLevel() const { return m_holdsLevel; }

private:
    // Adds to the counter, stores it and awards the trophies of the thresholds it reaches.
    void AddToCounter(int32_t counter, int64_t amount);
    // Awards, in order, each trophy whose threshold the count reaches and that is not earned.
    void AwardReached(int64_t count, const int32_t (&thresholds)[3], int32_t firstTrophy);
    void ReleaseLevel();

    std::deque<int32_t> m_queue;
    std::unique_ptr<TPanelTrophy> m_panel;
    bool m_holdsLevel = false;
};
