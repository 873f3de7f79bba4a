/*
 * Feeds a seated monkey through the table it sits at: the table takes its hits from the monkey,
 * queues the waiter on a click and does the handover the moment she arrives. The monkey is looked
 * up by the table's index at each use, so an empty table needs no state of its own.
 */
#include "game/world/stations/TMonkeyTable.h"

#include "game/core/data/game_tables.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/store_config.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/characters/TWaiter.h"

namespace {

TMonkey* SeatedMonkey(int32_t index) {
    TLevelSession* session = TLevelSession::GetInstance();
    TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
    return characters ? characters->GetMonkey(index) : nullptr;
}

} // namespace

TMonkeyTable::TMonkeyTable(int32_t index, int32_t level) : TStation(level, index) {
    LoadFromXml(GetStationConfig(kMonkeyTable, level, index, 0));
}

int32_t TMonkeyTable::GetType() { return kMonkeyTable; }

void TMonkeyTable::LoadFromXml(TDataElement element) { LoadPlaced(element); }

void TMonkeyTable::OnClick() { EnqueueForWaiter(); }

bool TMonkeyTable::HitTest(OC50::TVec2 point) {
    TMonkey* monkey = SeatedMonkey(GetIndex());
    return monkey && !IsLocked() && monkey->HitTest(point);
}

void TMonkeyTable::StartTask() {
    TStation::StartTask();
    FinishTask();
}

void TMonkeyTable::FinishTask() {
    TMonkey* monkey = SeatedMonkey(GetIndex());
    TWaiter* waiter = LevelWaiter();
    // A wanted item of 0 covers an empty table as well as a monkey waiting for nothing, so past
    // the test below the monkey is never null.
    const int32_t wanted = monkey ? monkey->GetWantedItem() : 0;
    if (wanted != 0 && waiter && waiter->HasItem(wanted)) {
        waiter->RemoveItem(wanted);
        monkey->Feed();
    }
    TStation::FinishTask();
}
