#pragma once
// What the objects of a level tell the level's tutorial hints: the face of the hint holder that
// the game's lower layers see (the hint holder of the screens implements it). Main thread only.

#include <cstdint>

class THintEvents {
public:
    virtual ~THintEvents() = default;

    // An event of the source kind (1 customer, 2 monkey, 3 waiter, 4 station, 5 item, 6 a task
    // completed) with its record, or null for kind 6. The record is read during the call only;
    // the sender owns it.
    virtual void OnObjectEvent(int32_t sourceKind, const void* record) = 0;
};
