#pragma once
// A customer's state change as the tutorial hints hear it (source kind 1), and the pattern a hint
// condition holds: a field at its wildcard matches any value.

#include <cstdint>

struct THintCustomerEvent {
    static constexpr int32_t kSourceKind = 1;
    static constexpr int32_t kAnyTable = 5;
    static constexpr int32_t kAnyType = 11;
    static constexpr int32_t kAnyState = 10;
    static constexpr int32_t kAnyRequest = 0;

    THintCustomerEvent(int32_t first, int32_t table, int32_t type, int32_t state, int32_t request)
        : first(first), table(table), type(type), state(state), request(request) {}

    // This record is the condition's, the argument the event.
    bool Matches(const THintCustomerEvent& event) const {
        return first == event.first && (table == kAnyTable || table == event.table) &&
               (type == kAnyType || type == event.type) && (state == kAnyState || state == event.state) &&
               (request == kAnyRequest || request == event.request);
    }

    // Always 0; compared all the same.
    int32_t first;
    int32_t table;
    int32_t type;
    int32_t state;
    int32_t request;
};
