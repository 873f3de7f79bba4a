// The orders the customers and monkeys wait for, as the waiter asks about them.
#include "game/world/items/TOrdersHolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(OrdersHolderTest, DuplicateOrdersAreRemovedOneAtATimeAndAnAbsentRemovalChangesNothing) {
    TOrdersHolder orders;
    orders.AddOrder(0x200);
    orders.AddOrder(0x200);
    orders.AddOrder(0x80);
    // 0x5 was never added, so this call must leave the list untouched; the comparison below would
    // show a stray removal.
    orders.RemoveOrder(0x5);
    // Only one of the two equal entries may go: {0x200, 0x200, 0x80} becomes {0x200, 0x80}, with
    // the remaining orders still in the order they were added.
    orders.RemoveOrder(0x200);
    EXPECT_EQ((std::vector<int32_t>{0x200, 0x80}), orders.GetOrders());
    EXPECT_TRUE(orders.IsOrdered(0x200, 0));
    orders.RemoveOrder(0x200);
    EXPECT_FALSE(orders.IsOrdered(0x200, 0));
    // No 0x200 is left by now, so this repeat must not take 0x80 instead.
    orders.RemoveOrder(0x200);
    EXPECT_EQ((std::vector<int32_t>{0x80}), orders.GetOrders());
}

TEST(OrdersHolderTest, PipeAndIceQueriesFindTheirVariants) {
    struct Case {
        int32_t ordered;
        // The pipe bits must match as a whole value: 0x60000 contains the 0x40000 bit, yet that
        // row expects no match for 0x40000. Ice does not affect the pipe queries, and the pipe
        // bits do not affect the ice query.
        bool drinkWithPipe2, drinkIced, coconutWithPipe1;
    } cases[] = {
        {0x400, false, false, false},
        {0x400 | 0x40000, true, false, false},
        {0x400 | 0x40000 | 0x80000, true, true, false},
        {0x400 | 0x80000, false, true, false},
        {0x400 | 0x80000 | 0x20000, false, true, false},
        {0x400 | 0x80000 | 0x60000, false, true, false},
        {0x200 | 0x40000, false, false, false},
        {0x40 | 0x20000, false, false, true},
        {0x40 | 0x20000 | 0x80000, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ordered);
        // A fresh holder per row leaves a single order that can answer the queries.
        TOrdersHolder orders;
        orders.AddOrder(c.ordered);
        EXPECT_EQ(c.drinkWithPipe2, orders.IsOrdered(0x400, 0x40000));
        EXPECT_EQ(c.drinkIced, orders.IsIcedOrdered(0x400));
        EXPECT_EQ(c.coconutWithPipe1, orders.IsOrdered(0x40, 0x20000));
    }
}

TEST(OrdersHolderTest, AJuiceIsOrderedInEachOfItsEightVariantsAndOtherFruitsAskForTheFirstJuice) {
    for (const int32_t juice : {0x80, 0x100})
        for (const int32_t ice : {0, 0x80000})
            for (const int32_t pipe : {0, 0x20000, 0x40000, 0x60000}) {
                // Two ice values times four pipe values give eight variants per juice, for example
                // 0x80 | 0x80000 | 0x20000 = 0xA0080.
                const int32_t kind = juice | ice | pipe;
                SCOPED_TRACE(testing::Message() << std::hex << kind);
                TOrdersHolder orders;
                orders.AddOrder(kind);
                const bool first = juice == 0x80;
                EXPECT_EQ(first, orders.IsJuiceOrdered(0x10));
                EXPECT_EQ(!first, orders.IsJuiceOrdered(0x20));
                // Any other value, a plain kind or none, looks for the first juice.
                for (const int32_t other : {0, 0x40, 0x30, -1, 0x7FFFFFFF})
                    EXPECT_EQ(first, orders.IsJuiceOrdered(other));
            }
    TOrdersHolder drinks;
    // Both juice bits in one order make 0x180, a kind equal to neither juice, so neither query may
    // accept it on a shared bit.
    drinks.AddOrder(0x80 | 0x100);
    drinks.AddOrder(0x200);
    EXPECT_FALSE(drinks.IsJuiceOrdered(0x10));
    EXPECT_FALSE(drinks.IsJuiceOrdered(0x20));
}

} // namespace
