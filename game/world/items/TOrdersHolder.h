#pragma once
// The item kinds that customers and monkeys wait for at this moment, once per waiter: they add
// their order when they start waiting and remove it when served or gone; the waiter asks it what
// to make of what it carries. One per level, made and deleted by the level session. Main thread
// only.

#include <cstdint>
#include <vector>

class TOrdersHolder {
public:
    TOrdersHolder() = default;
    virtual ~TOrdersHolder() = default;
    TOrdersHolder(const TOrdersHolder&) = delete;
    TOrdersHolder& operator=(const TOrdersHolder&) = delete;

    void AddOrder(int32_t kind);
    // The first entry of the kind; none, nothing.
    void RemoveOrder(int32_t kind);
    // The kind with the addition (a pipe), iced or not.
    bool IsOrdered(int32_t kind, int32_t addition) const;
    // The drink with ice, with or without a pipe.
    bool IsIcedOrdered(int32_t kind) const;
    // The fruit's juice (fruit02 makes juice02, any other juice01), plain, iced, with a pipe or both.
    bool IsJuiceOrdered(int32_t fruitKind) const;

    const std::vector<int32_t>& GetOrders() const { return m_orders; }

private:
    bool Has(int32_t kind) const;

    std::vector<int32_t> m_orders;
};
