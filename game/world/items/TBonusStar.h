#pragma once
// A star a paying customer leaves. The stars of one payment fly one after the other to the same
// spot; each one after the first absorbs its predecessor and doubles its kind (small, medium,
// big at most), so the last, the only one not passive, shows the payment's size.

#include "game/world/items/TItem.h"

class TBonusStar : public TItem {
public:
    // A small star; from index 1 on it absorbs the level's star of the same spot, group and
    // table with the index before it.
    TBonusStar(OC50::TVec2 position, int32_t groupSize, int32_t index, int32_t table);

    // As an item's, the collect effect counting the whole group.
    void OnClick() override;
    int32_t GetIndex() override { return m_index; }

    int32_t GetGroupSize() const { return m_groupSize; }
    // -1: the group belongs to no table.
    int32_t GetTable() const { return m_table; }

private:
    int32_t m_groupSize;
    int32_t m_index;
    int32_t m_table;
};
