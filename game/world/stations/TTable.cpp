/*
 * Turns a click on a table into a task for the waiter and, once that task starts, into at most one
 * exchange with the guest seated there. Guest and waiter are looked up through the running session
 * at each use, so the table holds no pointer to either that could go stale.
 */
#include "game/world/stations/TTable.h"

#include "game/core/level/TLevelSession.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/store_config.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/characters/TWaiter.h"

namespace {

TCharacterHolder* TableCharacters() {
    TLevelSession* session = TLevelSession::GetInstance();
    return session ? session->GetCharacterHolder() : nullptr;
}

} // namespace

TTable::TTable(int32_t index, int32_t level) : TStation(level, index) {
    LoadFromXml(GetStationConfig(kTable, level, index, 0));
}

int32_t TTable::GetType() { return kTable; }

void TTable::LoadFromXml(TDataElement element) { LoadPlaced(element); }

void TTable::OnClick() { EnqueueForWaiter(); }

bool TTable::HitTest(OC50::TVec2 point) {
    const bool hit = HitTestAndHighlight(point);
    TCharacterHolder* characters = TableCharacters();
    // The cloud is set on a miss too, so the holder's far-point test also puts it out.
    if (TCustomer* customer = characters ? characters->GetTableCustomer(GetIndex()) : nullptr)
        customer->SetCloudHover(hit);
    return hit;
}

void TTable::StartTask() {
    TStation::StartTask();
    FinishTask();
}

void TTable::FinishTask() {
    TCharacterHolder* characters = TableCharacters();
    TCustomer* customer = characters ? characters->GetTableCustomer(GetIndex()) : nullptr;
    TWaiter* waiter = characters ? characters->GetWaiter() : nullptr;
    if (customer && waiter) {
        // One task runs one branch: a waiter carrying water to a guest who waits for the menu
        // gives the water, and the order is left for a later task.
        const int32_t request = customer->GetRequest();
        // Water goes first, whatever the guest waits for; kinds match exactly.
        if (waiter->HasItem(item::kWater)) {
            waiter->RemoveItem(item::kWater);
            customer->GiveWater();
        } else if (request == TCustomer::kRequestMenu) {
            customer->TakeOrder();
        } else if (request == TCustomer::kRequestMoney) {
            customer->CollectPayment();
        } else if (request != 0 && waiter->HasItem(request)) {
            waiter->RemoveItem(request);
            customer->Serve();
        }
    }
    // Runs even when nothing was exchanged, so the task ends either way.
    TStation::FinishTask();
}
