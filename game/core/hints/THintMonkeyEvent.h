#pragma once
// A monkey's arrival, wait or departure as the tutorial hints hear it (source kind 2), and the
// pattern a hint condition holds: a field at its wildcard matches any value.

#include <cstdint>

struct THintMonkeyEvent {
    static constexpr int32_t kSourceKind = 2;
    static constexpr int32_t kAnyMonkey = 4;
    static constexpr int32_t kAnyState = 3;

    THintMonkeyEvent(int32_t first, int32_t monkey, int32_t state) : first(first), monkey(monkey), state(state) {}

    // This record is the condition's, the argument the event.
    bool Matches(const THintMonkeyEvent& event) const {
        return first == event.first && (monkey == kAnyMonkey || monkey == event.monkey) &&
               (state == kAnyState || state == event.state);
    }

    // Always 0; compared all the same.
    int32_t first;
    // The monkey's slot in the character holder.
    int32_t monkey;
    int32_t state;
};
