/*
 * Turns a visit to the tray into an added pipe: a click queues the waiter, and her arrival plays
 * the tray and changes one item she carries, all in the same call.
 */
#include "game/world/stations/TPipeTray.h"

#include "game/core/data/game_tables.h"
#include "game/core/data/store_config.h"
#include "game/world/characters/TWaiter.h"

TPipeTray::TPipeTray(int32_t kind) : TStation(1, 0), m_kind(kind) { LoadFromXml(GetStationConfig(kind, 1, 0, 0)); }

void TPipeTray::LoadFromXml(TDataElement element) {
    LoadPlaced(element);
    m_hover = FindHoverElement("tray");
}

int32_t TPipeTray::GetProducedItemMask() {
    // Pipe n sits in the pipe field as n; a kind outside the three trays has no pipe.
    return m_kind >= kPipeTray01 && m_kind <= kPipeTray03 ? (m_kind - kPipeTray01 + 1) * item::kPipeStep : 0;
}

void TPipeTray::OnClick() { EnqueueForWaiter(); }

bool TPipeTray::HitTest(OC50::TVec2 point) { return HitTestAndStep(point, m_hover); }

void TPipeTray::StartTask() {
    TStation::StartTask();
    PlayUnlessAnimating(m_hover);
    FinishTask();
}

void TPipeTray::FinishTask() {
    const int32_t pipe = GetProducedItemMask();
    TWaiter* waiter = LevelWaiter();
    // A kind of 0 stands for no waiter, no pipe or no fitting item. The OR keeps the item's other
    // bits and counts on an empty pipe field: pipe 2 over pipe 1 would read as 3.
    if (const int32_t kind = waiter && pipe ? waiter->FindItemForPipe(pipe) : 0)
        waiter->ReplaceItem(kind, kind | pipe);
    TStation::FinishTask();
}
