#include "game/world/TMonkeyTable.h"

#include "game/core/game_tables.h"
#include "game/core/store_config.h"

TMonkeyTable::TMonkeyTable(int32_t index, int32_t level) : TStation(level, index) {
    LoadFromXml(GetStationConfig(kMonkeyTable, level, index, 0));
}

int32_t TMonkeyTable::GetType() { return kMonkeyTable; }

void TMonkeyTable::LoadFromXml(const TiXmlElement* element) { LoadPlaced(element); }

void TMonkeyTable::OnClick() { EnqueueForWaiter(); }

bool TMonkeyTable::HitTest(OC50::TVec2) {
    // The monkey of this table is hit (and lights itself) here once monkeys are built: hit = a
    // monkey sits there, the table is not locked and the monkey's own test holds. Until then no
    // monkey ever sits there.
    return false;
}

void TMonkeyTable::StartTask() {
    TStation::StartTask();
    FinishTask();
}

void TMonkeyTable::FinishTask() {
    // The seated monkey's wanted item, when the waiter carries exactly that kind, leaves her tray
    // and feeds it here once monkeys are built.
    TStation::FinishTask();
}
