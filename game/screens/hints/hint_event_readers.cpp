/*
 * Turns a hint condition's element into the pattern record that later events are compared with,
 * and holds item patterns against item events. Each loader reads its numbers directly and passes
 * its names through one shared helper, which picks between the wildcard and the parser of the
 * class or table that owns the name. Item patterns need HintItemEventMatches rather than the
 * record's own Matches, because a coin pattern holds a mask instead of one kind.
 */
#include "game/screens/hints/hint_event_readers.h"

#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/items/TItem.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/stations/TStation.h"

#include "game/core/data/data_element.h"

using OC50::TString;

namespace {

// The parser's answer for a given name; the wildcard for none.
template <class Parse>
int32_t HintNamed(TDataElement element, const char* name, int32_t wildcard, Parse parse) {
    // An empty text never reaches the parser, so the wildcard for an absent name is chosen here
    // and not by each parser.
    const TString text = element.KeyText(name);
    return text.IsEmpty() ? wildcard : parse(text);
}

int32_t HintItemKind(TDataElement element, const char* name) {
    return HintNamed(element, name, 0, [](const TString& text) { return int32_t(GetItemKindByName(text)); });
}

// An item condition's kind: an item's name, or "coin" for any tip coin.
int32_t HintItemEventKind(TDataElement element) {
    // Tested before the item names are looked up, since the result is the whole coin mask and not
    // a single kind.
    if (element.KeyText("item") == TString(kHintAnyCoinName))
        return TItem::kCoinMask;
    return HintItemKind(element, "item");
}

} // namespace

THintCustomerEvent LoadHintCustomerEvent(TDataElement element) {
    return THintCustomerEvent(0, AttributeInt(element, "index", THintCustomerEvent::kAnyTable),
                              AttributeInt(element, "type", THintCustomerEvent::kAnyType),
                              HintNamed(element, "state", THintCustomerEvent::kAnyState, &TCustomer::ParseState),
                              HintItemKind(element, "order"));
}

THintMonkeyEvent LoadHintMonkeyEvent(TDataElement element) {
    return THintMonkeyEvent(0, AttributeInt(element, "index", THintMonkeyEvent::kAnyMonkey),
                            HintNamed(element, "state", THintMonkeyEvent::kAnyState, &TMonkey::ParseState));
}

THintWaiterEvent LoadHintWaiterEvent(TDataElement element) {
    return THintWaiterEvent(0, HintItemKind(element, "item"));
}

THintStationEvent LoadHintStationEvent(TDataElement element) {
    return THintStationEvent(
        0, AttributeInt(element, "index", THintStationEvent::kAnyIndex),
        HintNamed(element, "type", THintStationEvent::kAnyKind,
                  [](const TString& text) { return int32_t(GetStationKindByName(text)); }),
        HintNamed(element, "action_state", THintStationEvent::kAnyTaskState, &TStation::ParseTaskState),
        HintItemKind(element, "item"));
}

THintItemEvent LoadHintItemEvent(TDataElement element) {
    return THintItemEvent(0, HintItemEventKind(element),
                          HintNamed(element, "state", THintItemEvent::kAnyState, &TItem::ParseState));
}

bool HintItemEventMatches(const THintItemEvent& pattern, const THintItemEvent& event) {
    if (pattern.itemKind != TItem::kCoinMask)
        return pattern.Matches(event);
    THintItemEvent coin = pattern;
    // A coin event lends its own kind to the copied pattern, so the kinds agree and Matches
    // decides on the remaining fields. For another item the copy keeps the mask as its kind.
    if (event.itemKind & TItem::kCoinMask)
        coin.itemKind = event.itemKind;
    return coin.Matches(event);
}
