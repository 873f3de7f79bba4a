/*
 * Keeps a plain list of kind bit masks, duplicates included, and answers each question by building
 * the exact masks that would satisfy it and searching for them.
 */
#include "game/world/items/TOrdersHolder.h"

#include "game/world/items/TItem.h"

#include <algorithm>

void TOrdersHolder::AddOrder(int32_t kind) { m_orders.push_back(kind); }

void TOrdersHolder::RemoveOrder(int32_t kind) {
    const auto found = std::find(m_orders.begin(), m_orders.end(), kind);
    if (found != m_orders.end())
        m_orders.erase(found);
}

bool TOrdersHolder::Has(int32_t kind) const { return std::find(m_orders.begin(), m_orders.end(), kind) != m_orders.end(); }

bool TOrdersHolder::IsOrdered(int32_t kind, int32_t addition) const {
    const int32_t v = kind | addition;
    // A coconut (0x40) with kPipe1 is looked for as 0x20040, then iced as 0xA0040.
    return Has(v) || Has(v | TItem::kIce);
}

bool TOrdersHolder::IsIcedOrdered(int32_t kind) const {
    const int32_t v = kind | TItem::kIce;
    return Has(v) || Has(v | TItem::kPipe1) || Has(v | TItem::kPipe2) || Has(v | TItem::kPipe3);
}

bool TOrdersHolder::IsJuiceOrdered(int32_t fruitKind) const {
    const int32_t j = fruitKind == TItem::kFruit2 ? TItem::kJuice2 : TItem::kJuice1;
    // Two ice choices times four pipe choices make eight masks at most.
    for (const int32_t ice : {0, TItem::kIce})
        for (const int32_t pipe : {0, TItem::kPipe1, TItem::kPipe2, TItem::kPipe3})
            if (Has(j | ice | pipe))
                return true;
    return false;
}
