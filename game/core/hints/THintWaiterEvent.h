#pragma once
// The waiter's event about an item kind as the tutorial hints hear it (source kind 3), and the
// pattern a hint condition holds: item kind 0 matches any kind.

#include <cstdint>

struct THintWaiterEvent {
    static constexpr int32_t kSourceKind = 3;
    static constexpr int32_t kAnyItem = 0;

    THintWaiterEvent(int32_t first, int32_t itemKind) : first(first), itemKind(itemKind) {}

    // This record is the condition's, the argument the event.
    bool Matches(const THintWaiterEvent& event) const {
        return first == event.first && (itemKind == kAnyItem || itemKind == event.itemKind);
    }

    // Always 0; compared all the same.
    int32_t first;
    int32_t itemKind;
};
