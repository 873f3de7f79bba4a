/*
 * Hands out one fixed item per visit. The room on the tray is checked at the waiter's arrival and
 * not at the click, since the tray can change while the task waits.
 */
#include "game/world/stations/TStandStation.h"

#include "game/core/data/store_config.h"
#include "game/world/characters/TWaiter.h"

TStandStation::TStandStation(int32_t kind, int32_t item) : TStation(1, 0), m_kind(kind), m_item(item) {
    // The kind is known here, so the load below names it in its log lines.
    LoadFromXml(GetStationConfig(kind, 1, 0, 0));
}

void TStandStation::LoadFromXml(TDataElement element) {
    LoadPlaced(element);
    m_hover = FindHoverElement("station");
}

void TStandStation::OnClick() { EnqueueForWaiter(); }

bool TStandStation::HitTest(OC50::TVec2 point) { return HitTestAndStep(point, m_hover); }

void TStandStation::StartTask() {
    TStation::StartTask();
    TWaiter* waiter = LevelWaiter();
    if (!waiter || !waiter->HasFreeTraySlot()) {
        // The base StartTask has already taken the task off the queue, so a refused visit leaves
        // nothing queued behind.
        SignalTrayFull();
        return;
    }
    PlayUnlessAnimating(m_hover);
    FinishTask();
}

void TStandStation::FinishTask() {
    if (TWaiter* waiter = LevelWaiter())
        waiter->TakeItem(m_item);
    TStation::FinishTask();
}
