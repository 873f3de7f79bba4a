/*
 * Decides when a hint condition is met, by two routes that set the same flag: events matched
 * against a stored pattern, and a poll that asks the level for its present state. The constructor
 * fills the variant according to the kind; events are dispatched by kind, the poll by the record
 * type held. The poll can find a state that was reached before the condition began to receive
 * events. A missing session or holder leaves the condition unmet, and the next poll tries again.
 */
#include "game/screens/hints/THintCondition.h"

#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/screens/hints/hint_event_readers.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/characters/TWaiter.h"

#include "game/core/data/data_element.h"

using OC50::TString;

namespace {

// Bounds the tables a poll may ask for: 0 to 4.
constexpr int32_t kHintTableCount = 5;
// Polled monkey slots are 0 and 1.
constexpr int32_t kHintMonkeySlots = 2;

bool HasHintAttribute(TDataElement element, const char* name) {
    return element.HasText(name);
}

// Times that are no finite number would never be met: they read 0.
THintTimeCondition LoadHintTime(TDataElement element) {
    // The first attribute present wins: time_elapsed, then time_remaining, then delay. An element
    // with none of them becomes a delay of 0, which the first poll meets.
    THintTimeCondition time;
    if (HasHintAttribute(element, "time_elapsed")) {
        time.mode = THintTimeCondition::kElapsed;
        time.elapsed = AttributeSeconds(element, "time_elapsed");
    } else if (HasHintAttribute(element, "time_remaining")) {
        time.mode = THintTimeCondition::kRemaining;
        time.remaining = AttributeSeconds(element, "time_remaining");
    } else {
        time.mode = THintTimeCondition::kDelay;
        time.delay = AttributeSeconds(element, "delay");
    }
    return time;
}

// The condition's pattern against the event of its own layout.
template <class TRecord, class TVariant>
bool HintRecordMatches(const TVariant& own, const void* record) {
    // The cast relies on sourceKind naming the record's real type; a caller passing another layout
    // would have it read as TRecord.
    const TRecord* pattern = std::get_if<TRecord>(&own);
    return pattern && record && pattern->Matches(*static_cast<const TRecord*>(record));
}

TLevelSession* HintSession() { return TLevelSession::GetInstance(); }

TCharacterHolder* HintCharacters() {
    TLevelSession* session = HintSession();
    return session ? session->GetCharacterHolder() : nullptr;
}

} // namespace

THintCondition::THintCondition(TDataElement element) {
    m_kind = element && element->Value() ? GetHintObjectKindByName(element->Value()) : kOther;
    switch (m_kind) {
    case kTime: m_record = LoadHintTime(element); break;
    case kCustomer: m_record = LoadHintCustomerEvent(element); break;
    case kMonkey: m_record = LoadHintMonkeyEvent(element); break;
    case kWaiter: m_record = LoadHintWaiterEvent(element); break;
    case kStation: m_record = LoadHintStationEvent(element); break;
    case kItem: m_record = LoadHintItemEvent(element); break;
    // A completed task and an unknown name both leave the record empty; m_kind alone tells them
    // apart.
    default: break;
    }
}

void THintCondition::OnObjectEvent(int32_t sourceKind, const void* record) {
    // Time and unknown kinds stop here even when the kinds agree, so the switch sees 1 to 6.
    if (sourceKind != m_kind || sourceKind < kCustomer || sourceKind > kTaskCompleted)
        return;
    bool matched = false;
    switch (sourceKind) {
    case kCustomer: matched = HintRecordMatches<THintCustomerEvent>(m_record, record); break;
    case kMonkey: matched = HintRecordMatches<THintMonkeyEvent>(m_record, record); break;
    case kWaiter: matched = HintRecordMatches<THintWaiterEvent>(m_record, record); break;
    case kStation: matched = HintRecordMatches<THintStationEvent>(m_record, record); break;
    case kItem: {
        const THintItemEvent* pattern = std::get_if<THintItemEvent>(&m_record);
        matched = pattern && record && HintItemEventMatches(*pattern, *static_cast<const THintItemEvent*>(record));
        break;
    }
    // Kind 6 is what is left: the event itself is the match, and no record is read.
    default: matched = true; break;
    }
    if (matched)
        m_satisfied = true;
}

void THintCondition::Update() {
    if (m_satisfied)
        return;
    // Time is passed on as mutable because its delay is counted down in the stored record.
    if (THintTimeCondition* time = std::get_if<THintTimeCondition>(&m_record))
        PollTime(*time);
    else if (const THintCustomerEvent* customer = std::get_if<THintCustomerEvent>(&m_record))
        PollCustomer(*customer);
    else if (const THintMonkeyEvent* monkey = std::get_if<THintMonkeyEvent>(&m_record))
        PollMonkey(*monkey);
    else if (const THintStationEvent* station = std::get_if<THintStationEvent>(&m_record))
        PollStation(*station);
    else if (const THintWaiterEvent* waiter = std::get_if<THintWaiterEvent>(&m_record))
        PollWaiter(*waiter);
    // Item and task events are never polled; a condition of no kind is never met.
}

void THintCondition::PollTime(THintTimeCondition& time) {
    switch (time.mode) {
    case THintTimeCondition::kDelay:
        // A delay of 1 with frames of 0.4 leaves 0.6, 0.2 and then -0.2, met on the third poll.
        // The spent value stays in the record, so clearing the flag with SetSatisfied does not
        // start the wait over.
        time.delay -= TGlobals::GetInstance()->GetUITimer().GetDelta();
        m_satisfied = time.delay <= 0.0f;
        return;
    case THintTimeCondition::kElapsed:
    case THintTimeCondition::kRemaining: {
        TLevelSession* session = HintSession();
        const TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr;
        if (!tasks)
            return;
        // In a level of 120 s, a remaining time of 30 is met once 90 s have elapsed; both tests
        // include the threshold itself.
        if (time.mode == THintTimeCondition::kElapsed)
            m_satisfied = tasks->GetTimeElapsed() >= time.elapsed;
        else
            m_satisfied = tasks->GetLevelTime() - tasks->GetTimeElapsed() <= time.remaining;
        return;
    }
    default:
        m_satisfied = true;
        return;
    }
}

void THintCondition::PollCustomer(const THintCustomerEvent& pattern) {
    // The wildcard table is met only by events.
    if (pattern.table < 0 || pattern.table >= kHintTableCount)
        return;
    TCharacterHolder* characters = HintCharacters();
    TCustomer* customer = characters ? characters->GetTableCustomer(pattern.table) : nullptr;
    if (!customer)
        return;
    // Each field either holds its wildcard or must equal the value of the customer at the table;
    // the first mismatch leaves the condition for a later poll.
    if (pattern.type != THintCustomerEvent::kAnyType && pattern.type != customer->GetType())
        return;
    if (pattern.state != THintCustomerEvent::kAnyState && pattern.state != customer->GetState())
        return;
    if (pattern.request != THintCustomerEvent::kAnyRequest && pattern.request != customer->GetRequest())
        return;
    m_satisfied = true;
}

void THintCondition::PollMonkey(const THintMonkeyEvent& pattern) {
    // Keeps a slot number outside the range from reaching GetMonkey.
    if (pattern.monkey < 0 || pattern.monkey >= kHintMonkeySlots)
        return;
    TCharacterHolder* characters = HintCharacters();
    TMonkey* monkey = characters ? characters->GetMonkey(pattern.monkey) : nullptr;
    if (!monkey)
        return;
    if (pattern.state != THintMonkeyEvent::kAnyState && pattern.state != monkey->GetState())
        return;
    m_satisfied = true;
}

void THintCondition::PollWaiter(const THintWaiterEvent& pattern) {
    // An item she took before the hint began to wait for it is on her tray all the same; "any
    // item" is met only by events.
    if (pattern.itemKind == THintWaiterEvent::kAnyItem)
        return;
    TCharacterHolder* characters = HintCharacters();
    const TWaiter* waiter = characters ? characters->GetWaiter() : nullptr;
    if (waiter && waiter->HasItem(pattern.itemKind))
        m_satisfied = true;
}

void THintCondition::PollStation(const THintStationEvent& pattern) {
    // Stations send no item kind: a pattern with one is met only here, one without only by events.
    if (pattern.itemKind == THintStationEvent::kAnyItem)
        return;
    TLevelSession* session = HintSession();
    TStationHolder* stations = session ? session->GetStationHolder() : nullptr;
    // Kind and index go to the search as they were read, wildcards included; finding one station
    // is enough.
    if (stations && stations->FindStation(pattern.kind, pattern.index, pattern.itemKind))
        m_satisfied = true;
}
