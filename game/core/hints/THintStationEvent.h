#pragma once
// A station's task state change as the tutorial hints hear it (source kind 4), and the pattern a
// hint condition holds: a field at its wildcard matches any value. Stations send item kind 0, so
// a condition that names an item kind never matches.

#include <cstdint>

struct THintStationEvent {
    static constexpr int32_t kSourceKind = 4;
    static constexpr int32_t kAnyIndex = -1;
    static constexpr int32_t kAnyKind = 34;
    static constexpr int32_t kAnyTaskState = 4;
    static constexpr int32_t kAnyItem = 0;

    THintStationEvent(int32_t first, int32_t index, int32_t kind, int32_t taskState, int32_t itemKind)
        : first(first), index(index), kind(kind), taskState(taskState), itemKind(itemKind) {}

    // This record is the condition's, the argument the event.
    bool Matches(const THintStationEvent& event) const {
        return first == event.first && (index == kAnyIndex || index == event.index) &&
               (kind == kAnyKind || kind == event.kind) && (taskState == kAnyTaskState || taskState == event.taskState) &&
               (itemKind == kAnyItem || itemKind == event.itemKind);
    }

    // Always 0; compared all the same.
    int32_t first;
    int32_t index;
    // The object kind code.
    int32_t kind;
    int32_t taskState;
    int32_t itemKind;
};
