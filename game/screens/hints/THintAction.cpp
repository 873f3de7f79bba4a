/*
 * Turns a script element into a kind with optional parameters, then carries it out on the current
 * level's holders. The constructor does the parsing and any warning about the time; Execute works
 * from the stored kind and parameters and looks the session up afresh at each call. Only the timer
 * and single-object kinds fill the variant, so the other cases need no parameters. The name table,
 * the kind numbers and the switch must agree when a kind is added.
 */
#include "game/screens/hints/THintAction.h"

#include "core/foundation/log.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItemHolder.h"
#include "game/world/stations/TStationHolder.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using OC50::TString;

namespace {

// In kind order.
constexpr const char* kHintActionNames[] = {
    "lock_customers",   "unlock_customers", "lock_timer",       "unlock_timer",
    "set_timer",        "lock_object",      "unlock_object",    "lock_all_objects",
    "unlock_all_objects", "lock_all_items", "unlock_all_items",
};

// A level runs minutes: an hour is more than any hint needs to give it.
constexpr double kMaxTimerSeconds = 3600.0;

// "time" of a "set_timer": absent or empty reads 0. Anything else outside 0 to an hour (a
// number beyond a float, which read 0 and ended the level at once, or no number at all) is held
// to it, with a line naming the file and the value.
float TimerSeconds(TDataElement element) {
    if (!element.HasText("time"))
        return 0.0f;
    const TString text = element.QuotedText("time");
    double read = 0.0;
    const bool number = ParseDataNumber(element, "time", &read);
    // "90" stays 90, "7200" becomes 3600 and "-5" becomes 0; text that does not parse gives 0
    // without using what was read.
    const double held = number ? std::clamp(read, 0.0, kMaxTimerSeconds) : 0.0;
    // Clamping leaves a value inside the range unchanged, so an exact comparison is enough to tell
    // that one was held.
    if (!number || held != read)
        WarnDataElement(element, TString::Format("set_timer time \"%s\" is outside 0 to %d s; %g is used", text,
                                                 int(kMaxTimerSeconds), held));
    return float(held);
}

} // namespace

// The position in kHintActionNames is the kind: "set_timer" sits at index 4, which is kSetTimer.
// The table must hold an entry for each number below kNoHintAction, since the loop reads that far.
int32_t ParseHintActionKind(const TString& name) {
    for (int32_t kind = 0; kind < THintAction::kNoHintAction; ++kind)
        if (name == TString(kHintActionNames[kind]))
            return kind;
    return THintAction::kNoHintAction;
}

THintAction::THintAction(TDataElement element) {
    m_kind = element && element->Value() ? ParseHintActionKind(element->Value()) : kNoHintAction;
    if (m_kind == kSetTimer) {
        THintTimerParams params;
        params.time = TimerSeconds(element);
        m_params = params;
    } else if (m_kind == kLockObject || m_kind == kUnlockObject) {
        THintObjectParams params;
        // A missing or empty type stands for any kind and a missing index for any index, so an
        // element with neither passes both wildcards to the station holder.
        const TString type = element.KeyText("type");
        params.kind = type.IsEmpty() ? TStationHolder::kAnyKind : GetStationKindByName(type);
        params.index = AttributeInt(element, "index", TStationHolder::kAnyIndex);
        m_params = params;
    }
}

// Each holder is tested in its own case, so a missing one silences its own actions and leaves the
// others working.
void THintAction::Execute() {
    TLevelSession* session = TLevelSession::GetInstance();
    if (!session)
        return;
    TCharacterHolder* characters = session->GetCharacterHolder();
    TTaskHolder* tasks = session->GetTaskHolder();
    TStationHolder* stations = session->GetStationHolder();
    TItemHolder* items = session->GetItemHolder();
    switch (m_kind) {
    case kLockCustomers:
        if (characters) {
            characters->LockCustomers();
            characters->LockMonkeys();
        }
        break;
    case kUnlockCustomers:
        if (characters) {
            characters->UnlockCustomers();
            characters->UnlockMonkeys();
        }
        break;
    case kLockTimer:
        if (tasks)
            tasks->StopClock();
        break;
    case kUnlockTimer:
        if (tasks)
            tasks->ResumeClock();
        break;
    case kSetTimer:
        if (const THintTimerParams* params = GetTimerParams(); params && tasks)
            tasks->SetTimeLeft(params->time);
        break;
    case kLockObject:
        if (const THintObjectParams* params = GetObjectParams(); params && stations)
            stations->LockStation(params->kind, params->index);
        break;
    case kUnlockObject:
        if (const THintObjectParams* params = GetObjectParams(); params && stations)
            stations->UnlockStation(params->kind, params->index);
        break;
    case kLockAllObjects:
        if (stations)
            stations->LockAll();
        break;
    case kUnlockAllObjects:
        if (stations)
            stations->UnlockAll();
        break;
    case kLockAllItems:
        if (items)
            items->LockAll();
        break;
    case kUnlockAllItems:
        if (items)
            items->UnlockAll();
        break;
    default:
        break;
    }
}
