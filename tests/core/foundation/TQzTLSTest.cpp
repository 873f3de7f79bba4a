/*
 * Checks that a thread-local slot keeps a separate pointer per thread, starts out null, and hands
 * nothing of a destroyed slot on to a new one.
 */
#include "core/foundation/TQzTLS.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace OC50;

TEST(TQzTLS, EachThreadSeesItsOwnValue) {
    TQzTLS slot;
    EXPECT_EQ(slot.GetValue(), nullptr);
    int mine = 0, theirs = 0;
    slot.SetValue(&mine);

    // Starts non-null, so the null check below proves that the new thread read an empty slot.
    void* seenBefore = &mine;
    void* seenAfter = nullptr;
    std::thread([&] {
        seenBefore = slot.GetValue();
        slot.SetValue(&theirs);
        seenAfter = slot.GetValue();
    }).join();
    EXPECT_EQ(seenBefore, nullptr);
    EXPECT_EQ(seenAfter, &theirs);
    EXPECT_EQ(slot.GetValue(), &mine);
}

TEST(TQzTLS, NewSlotReadsNullWhereADestroyedOneWasSet) {
    int value = 0;
    auto old = std::make_unique<TQzTLS>();
    old->SetValue(&value);
    TQzTLS other;
    other.SetValue(&value);
    old.reset();

    TQzTLS fresh; // may take the destroyed slot's place
    EXPECT_EQ(fresh.GetValue(), nullptr);
    EXPECT_EQ(other.GetValue(), &value);
}
