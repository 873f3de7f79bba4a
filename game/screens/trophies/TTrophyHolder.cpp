/*
 * Turns events of play into stored trophies and a queue of panels that announce them. Counter
 * changes and the level checks compare a total with three thresholds, the world check asks for
 * each world's finish, and both paths meet in AwardTrophy, which queues the number, records it and
 * then looks at the trophy for all the others. The first number queued takes the level's pause.
 * Update must keep running after that, because it alone steps the panels and gives the pause back
 * once panel and queue are both empty.
 */
#include "game/screens/trophies/TTrophyHolder.h"

#include "core/foundation/log.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/screens/trophies/TPanelTrophy.h"

namespace {

// The sprite-holder layer of the level's trophy panels.
constexpr int32_t kTrophyPanelSet = 0;
// Both the number of the trophy for all the others and the count of those others, so it also
// bounds the loop in CheckAllTrophies.
constexpr int32_t kAllTrophies = 28;
constexpr int32_t kFirstWorldTrophy = 18;
constexpr int32_t kFirstTaskTrophy = 21;
constexpr int32_t kFirstExpertTrophy = 24;
constexpr int32_t kProgressThresholds[3] = {20, 40, 60};

enum ETrophyCounterRow : int32_t { kDrinkRow, kJuiceRow, kCustomerRow, kMonkeyRow, kSaluteRow, kTipsRow };

// One play counter: its storage key, three rising thresholds and the first of three consecutive
// trophy numbers. Threshold i belongs to trophy firstTrophy + i, so 150 juices, at i = 1, give
// trophy 3 + 1 = 4.
struct TTrophyCounterRow {
    const char* key;
    int32_t thresholds[3];
    int32_t firstTrophy;
};

// Indexed by ETrophyCounterRow: the rows must stand in the order of that enum, or a counter would
// be stored under another one's key and award its trophies.
constexpr TTrophyCounterRow kTrophyCounterRows[] = {
    {"drink_counter", {50, 250, 500}, 0},        {"juice_counter", {50, 150, 300}, 3},
    {"customer_counter", {100, 1000, 2000}, 6},  {"monkey_counter", {25, 100, 250}, 9},
    {"salute_counter", {50, 100, 150}, 12},      {"tips_counter", {1000, 10000, 50000}, 15},
};

bool IsTrophyNumber(int32_t trophy, const char* caller) {
    if (trophy >= 0 && trophy < kTrophyCount)
        return true;
    OC50::WriteLog(OC50::TString::Format("Warning: %s: %d is no trophy (0 to 28); refused", caller, trophy));
    return false;
}

} // namespace

// The constructor and the destructor both pass this one table, so what is unbound is exactly what
// was bound.
TGameGlobals<TTrophyHolder> TTrophyHolder::LuaGlobals() {
    static constexpr TGameGlobal<TTrophyHolder> kGlobals[] = {
        {"TrophyButtonOkClick", &PushGameMember<&TTrophyHolder::TrophyButtonOkClick>,
         "closes the trophy panel shown over the level"},
    };
    return kGlobals;
}

TTrophyHolder::TTrophyHolder() { BindGameGlobals(*this, LuaGlobals()); }

TTrophyHolder::~TTrophyHolder() {
    m_panel.reset();
    UnbindGameGlobals(*this, LuaGlobals());
    // Left under a panel: the pause would otherwise hold the game timer into the next level.
    ReleaseLevel();
}

void TTrophyHolder::TrophyButtonOkClick() {
    if (m_panel)
        m_panel->Close();
}

// Without a level session the number is still queued, but nothing is held; a later call that finds
// a session then takes the pause.
void TTrophyHolder::QueueTrophy(int32_t trophy) {
    if (!IsTrophyNumber(trophy, "QueueTrophy"))
        return;
    // One pause for the whole run of panels: a pause per queueing would outlast the last panel.
    if (TLevelSession* session = TLevelSession::GetInstance(); session && !m_holdsLevel) {
        session->SetInputBlocked(true);
        session->SetPaused(true);
        m_holdsLevel = true;
    }
    m_queue.push_back(trophy);
}

// Does not ask whether the trophy is already earned; the callers here test that first, or its
// panel would show again. Recording must come before CheckAllTrophies, which reads the stored
// trophies and would otherwise miss this one.
void TTrophyHolder::AwardTrophy(int32_t trophy) {
    if (!IsTrophyNumber(trophy, "AwardTrophy"))
        return;
    QueueTrophy(trophy);
    SetTrophy(trophy, true);
    CheckAllTrophies();
}

void TTrophyHolder::CheckAllTrophies() {
    if (GetTrophy(kAllTrophies))
        return;
    for (int32_t trophy = 0; trophy < kAllTrophies; ++trophy)
        if (!GetTrophy(trophy))
            return;
    // Queued and recorded directly: AwardTrophy would call back into this function.
    QueueTrophy(kAllTrophies);
    SetTrophy(kAllTrophies, true);
}

void TTrophyHolder::AddDrink() { AddToCounter(kDrinkRow, 1); }
void TTrophyHolder::AddJuice() { AddToCounter(kJuiceRow, 1); }
void TTrophyHolder::AddCustomer() { AddToCounter(kCustomerRow, 1); }
void TTrophyHolder::AddMonkey() { AddToCounter(kMonkeyRow, 1); }
void TTrophyHolder::AddSalute() { AddToCounter(kSaluteRow, 1); }
void TTrophyHolder::AddTips(int32_t amount) { AddToCounter(kTipsRow, amount); }

// The sum is made in 64 bits and then clamped: 2147483640 + 100 is stored as 2147483647.
void TTrophyHolder::AddToCounter(int32_t counter, int64_t amount) {
    const TTrophyCounterRow& row = kTrophyCounterRows[counter];
    // Saturated: a wrapped total would fall below every threshold.
    const int32_t value = SaturateToInt32(int64_t(GetPlayCounter(row.key)) + amount);
    SetPlayCounter(row.key, value);
    AwardReached(value, row.thresholds, row.firstTrophy);
}

// One call can award several trophies: tips going from 0 to 12000 pass 1000 and 10000 and award
// 15, then 16, while 50000 stays open. The test for earned trophies keeps later calls from
// announcing them again.
void TTrophyHolder::AwardReached(int64_t count, const int32_t (&thresholds)[3], int32_t firstTrophy) {
    for (int32_t i = 0; i < 3; ++i)
        if (count >= thresholds[i] && !GetTrophy(firstTrophy + i))
            AwardTrophy(firstTrophy + i);
}

void TTrophyHolder::CheckWorldTrophies() {
    for (int32_t world = 1; world <= 3; ++world)
        if (GetWorldFinished(world) && !GetTrophy(kFirstWorldTrophy + world - 1))
            AwardTrophy(kFirstWorldTrophy + world - 1);
}

// Counted afresh from the level records on each call, so no separate total has to be kept in step.
// With 41 such levels, 21 and 22 are awarded if not yet earned.
void TTrophyHolder::CheckTaskTrophies() {
    int64_t levels = 0;
    for (int32_t level = 1; level <= kLevelCount; ++level)
        levels += GetLevelTasks(level) ? 1 : 0;
    AwardReached(levels, kProgressThresholds, kFirstTaskTrophy);
}

void TTrophyHolder::CheckExpertTrophies() {
    int64_t levels = 0;
    for (int32_t level = 1; level <= kLevelCount; ++level)
        levels += GetLevelResult(level) == 2 ? 1 : 0;
    AwardReached(levels, kProgressThresholds, kFirstExpertTrophy);
}

int32_t TTrophyHolder::GetDrinkCounter() { return GetPlayCounter(kTrophyCounterRows[kDrinkRow].key); }
int32_t TTrophyHolder::GetJuiceCounter() { return GetPlayCounter(kTrophyCounterRows[kJuiceRow].key); }
int32_t TTrophyHolder::GetCustomerCounter() { return GetPlayCounter(kTrophyCounterRows[kCustomerRow].key); }
int32_t TTrophyHolder::GetMonkeyCounter() { return GetPlayCounter(kTrophyCounterRows[kMonkeyRow].key); }
int32_t TTrophyHolder::GetSaluteCounter() { return GetPlayCounter(kTrophyCounterRows[kSaluteRow].key); }
int32_t TTrophyHolder::GetTipsCounter() { return GetPlayCounter(kTrophyCounterRows[kTipsRow].key); }
// Bypasses AddToCounter, so a threshold passed here is noticed only at the next add: after a set
// to 600, one more drink stores 601 and awards whichever of trophies 0 to 2 are missing.
void TTrophyHolder::SetDrinkCounter(int32_t value) { SetPlayCounter(kTrophyCounterRows[kDrinkRow].key, value); }
void TTrophyHolder::SetJuiceCounter(int32_t value) { SetPlayCounter(kTrophyCounterRows[kJuiceRow].key, value); }
void TTrophyHolder::SetCustomerCounter(int32_t value) {
    SetPlayCounter(kTrophyCounterRows[kCustomerRow].key, value);
}
void TTrophyHolder::SetMonkeyCounter(int32_t value) { SetPlayCounter(kTrophyCounterRows[kMonkeyRow].key, value); }
void TTrophyHolder::SetSaluteCounter(int32_t value) { SetPlayCounter(kTrophyCounterRows[kSaluteRow].key, value); }
void TTrophyHolder::SetTipsCounter(int32_t value) { SetPlayCounter(kTrophyCounterRows[kTipsRow].key, value); }

void TTrophyHolder::Update() {
    StepTrophyPanels(m_panel, m_queue, kTrophyPanelSet);
    // Tested after the step, so the level resumes in the same update in which the last panel goes.
    // On idle updates ReleaseLevel returns at once.
    if (!m_panel && m_queue.empty())
        ReleaseLevel();
}

// Acts only on a hold this object took, so it leaves a pause set by others alone while it holds
// nothing. The flag falls even when the session is already gone.
void TTrophyHolder::ReleaseLevel() {
    if (!m_holdsLevel)
        return;
    m_holdsLevel = false;
    if (TLevelSession* session = TLevelSession::GetInstance()) {
        session->SetInputBlocked(false);
        session->SetPaused(false);
    }
}
