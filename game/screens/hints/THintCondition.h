#pragma once
// One condition of a level's hint script: a time to wait for or reach, or a pattern of one event
// kind (customer, monkey, waiter, station, item, a task completed) in which a field at its
// wildcard matches any value. Events offered to it satisfy it on a match; its per-frame poll
// satisfies the time conditions and, where the level can be asked, the customer, monkey,
// station and waiter ones (an item kind on her tray). Once satisfied it stays so. Main thread only.

#include "game/core/hints/THintCustomerEvent.h"
#include "game/core/hints/THintItemEvent.h"
#include "game/core/hints/THintMonkeyEvent.h"
#include "game/core/hints/THintStationEvent.h"
#include "game/core/hints/THintWaiterEvent.h"

#include <cstdint>
#include <variant>

#include "game/core/data/data_element.h"

// A "time" condition: a delay counted down on the UI timer, or the level's elapsed or remaining
// time compared with a threshold.
struct THintTimeCondition {
    enum EMode : int32_t { kDelay = 0, kElapsed = 1, kRemaining = 2 };

    int32_t mode = kDelay;
    float elapsed = 0.0f;
    float remaining = 0.0f;
    float delay = 0.0f;
};

class THintCondition {
public:
    // Source kinds, as the element names give them.
    enum EKind : int32_t {
        kTime = 0,
        kCustomer = 1,
        kMonkey = 2,
        kWaiter = 3,
        kStation = 4,
        kItem = 5,
        kTaskCompleted = 6,
        kOther = 7,
    };

    // The element's name gives the kind, its attributes the pattern; a null element, like any
    // other name, makes a condition that is never met: a hint waits for what its file meant.
    explicit THintCondition(TDataElement element);

    // An event of the source kind with its record (null for kind 6), read during the call only.
    void OnObjectEvent(int32_t sourceKind, const void* record);
    // One frame's poll.
    void Update();
    bool IsSatisfied() const { return m_satisfied; }
    void SetSatisfied(bool satisfied) { m_satisfied = satisfied; }

    int32_t GetKind() const { return m_kind; }
    // The kind's record; null for another kind.
    template <class TRecord>
    const TRecord* GetRecord() const {
        return std::get_if<TRecord>(&m_record);
    }

private:
    void PollTime(THintTimeCondition& time);
    void PollCustomer(const THintCustomerEvent& pattern);
    void PollMonkey(const THintMonkeyEvent& pattern);
    void PollStation(const THintStationEvent& pattern);
    void PollWaiter(const THintWaiterEvent& pattern);

    int32_t m_kind = kOther;
    std::variant<std::monostate, THintTimeCondition, THintCustomerEvent, THintMonkeyEvent, THintWaiterEvent,
                 THintStationEvent, THintItemEvent>
        m_record;
    bool m_satisfied = false;
};
