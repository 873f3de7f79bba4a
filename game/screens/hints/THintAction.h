#pragma once
// One action of a level's hint script: it locks or unlocks the customers and monkeys, the level's
// clock, stations by kind and index, every station or every item, or sets the time left. The
// element's name gives the kind; a name that is not known makes an action that does nothing.
// Main thread only.

#include "core/foundation/TString.h"

#include <cstdint>
#include <variant>

#include "game/core/data/data_element.h"

// "set_timer": the time left it sets, in seconds.
struct THintTimerParams {
    int32_t first = 0;
    float time = 0.0f;
};

// "lock_object" and "unlock_object": the object kind (34 any) and index (-1 any).
struct THintObjectParams {
    int32_t first = 0;
    int32_t kind = 34;
    int32_t index = -1;
};

// The kind of an action element's name; 11 for any other name.
int32_t ParseHintActionKind(const OC50::TString& name);

class THintAction {
public:
    enum EKind : int32_t {
        kLockCustomers = 0,
        kUnlockCustomers = 1,
        kLockTimer = 2,
        kUnlockTimer = 3,
        kSetTimer = 4,
        kLockObject = 5,
        kUnlockObject = 6,
        kLockAllObjects = 7,
        kUnlockAllObjects = 8,
        kLockAllItems = 9,
        kUnlockAllItems = 10,
        kNoHintAction = 11,
    };

    // A null element makes an action that does nothing.
    explicit THintAction(TDataElement element);

    // Acts on the running level's holders; without a level, or a holder, nothing.
    void Execute();

    int32_t GetKind() const { return m_kind; }
    // Null for the kinds without them.
    const THintTimerParams* GetTimerParams() const { return std::get_if<THintTimerParams>(&m_params); }
    const THintObjectParams* GetObjectParams() const { return std::get_if<THintObjectParams>(&m_params); }

private:
    int32_t m_kind = kNoHintAction;
    std::variant<std::monostate, THintTimerParams, THintObjectParams> m_params;
};
