#pragma once
// An item of the level produced, collected or expired as the tutorial hints hear it (source kind
// 5), and the pattern a hint condition holds: a field at its wildcard matches any value.

#include <cstdint>

struct THintItemEvent {
    static constexpr int32_t kSourceKind = 5;
    static constexpr int32_t kAnyItem = 0;
    static constexpr int32_t kAnyState = 3;

    THintItemEvent(int32_t first, int32_t itemKind, int32_t state) : first(first), itemKind(itemKind), state(state) {}

    // This record is the condition's, the argument the event.
    bool Matches(const THintItemEvent& event) const {
        return first == event.first && (itemKind == kAnyItem || itemKind == event.itemKind) &&
               (state == kAnyState || state == event.state);
    }

    // Always 0; compared all the same.
    int32_t first;
    int32_t itemKind;
    int32_t state;
};
