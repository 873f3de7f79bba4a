/*
 * Turns the waiter's visit to a plate into a drink order. A click queues her; StartTask then plays
 * the plate and calls FinishTask itself, which puts the plate in the bar counter's queue. Without
 * a session, station holder or counter no order is made, yet the task still ends.
 */
#include "game/world/stations/TDrinkPlate.h"

#include "game/core/level/TLevelSession.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/store_config.h"
#include "game/world/stations/TBarCounter.h"
#include "game/world/stations/TStationHolder.h"

TDrinkPlate::TDrinkPlate(int32_t kind) : TStation(1, 0), m_kind(kind) {
    LoadFromXml(GetStationConfig(kind, 1, 0, 0));
}

void TDrinkPlate::LoadFromXml(TDataElement element) {
    LoadPlaced(element);
    m_plate = FindHoverElement("plate");
}

int32_t TDrinkPlate::GetProducedItemMask() {
    // The plates count up from the first, so kind 18 gives 3 * 0x200 = 0x600.
    return m_kind >= kDrinkPlate01 && m_kind <= kDrinkPlate04 ? (m_kind - kDrinkPlate01 + 1) * item::kDrinkStep : 0;
}

void TDrinkPlate::OnClick() { EnqueueForWaiter(); }

bool TDrinkPlate::HitTest(OC50::TVec2 point) { return HitTestAndStep(point, m_plate); }

void TDrinkPlate::StartTask() {
    TStation::StartTask();
    PlayUnlessAnimating(m_plate);
    FinishTask();
}

void TDrinkPlate::FinishTask() {
    TLevelSession* session = TLevelSession::GetInstance();
    TStationHolder* stations = session ? session->GetStationHolder() : nullptr;
    if (TBarCounter* counter = stations ? stations->GetBarCounter() : nullptr)
        counter->AddOrder(this);
    TStation::FinishTask();
}
