/*
 * Merges the stars of one payment while they are being built, each new one taking over from the
 * one before, and pays out the whole group on one click.
 */
#include "game/world/items/TBonusStar.h"

#include "game/core/level/TLevelSession.h"
#include "game/world/items/TItemHolder.h"

#include <algorithm>

TBonusStar::TBonusStar(OC50::TVec2 position, int32_t groupSize, int32_t index, int32_t table)
    : TItem(position, kStarSmall), m_groupSize(groupSize), m_index(index), m_table(table) {
    if (index < 1)
        return;
    TLevelSession* session = TLevelSession::GetInstance();
    TItemHolder* items = session ? session->GetItemHolder() : nullptr;
    // The star before must already be in the level's holder, so a group is built in index order.
    TItem* previous = items ? items->FindStar(position, groupSize, index - 1, table) : nullptr;
    if (!previous || previous->IsDone())
        return;
    // Doubled in 64 bits, so the cap applies before anything can overflow.
    SetKind(static_cast<int32_t>(std::min<int64_t>(int64_t{previous->GetType()} * 2, kStarBig)));
    previous->SetDone(true);
}

void TBonusStar::OnClick() {
    // An absorbed star is done, so clicking it pays nothing.
    if (IsLocked() || IsDone())
        return;
    SetDone(true);
    // The one star left of a group is worth the whole group.
    StartCollectFlight(m_groupSize);
    SetState(kCollected);
}
