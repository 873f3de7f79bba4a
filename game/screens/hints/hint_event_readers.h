#pragma once
// The readers of the hint conditions' patterns: one record of each event kind from a condition
// element's attributes. The records live with the game's core, the state names with the world's
// classes that own the states, so the readers live here, above both. An attribute that is absent
// or empty, and a state or item name that is not known, reads as its field's wildcard; the first
// field is 0.

#include "game/core/hints/THintCustomerEvent.h"
#include "game/core/hints/THintItemEvent.h"
#include "game/core/hints/THintMonkeyEvent.h"
#include "game/core/hints/THintStationEvent.h"
#include "game/core/hints/THintWaiterEvent.h"

#include "game/core/data/data_element.h"

// "index", "type", "state", "order".
THintCustomerEvent LoadHintCustomerEvent(TDataElement element);
// "index", "state".
THintMonkeyEvent LoadHintMonkeyEvent(TDataElement element);
// "item".
THintWaiterEvent LoadHintWaiterEvent(TDataElement element);
// "index", "type", "action_state", "item".
THintStationEvent LoadHintStationEvent(TDataElement element);
// "item", "state". The item "coin" names any tip coin (copper to extra).
inline constexpr const char* kHintAnyCoinName = "coin";
THintItemEvent LoadHintItemEvent(TDataElement element);
// The item condition's pattern against an item event: as the record matches, and a pattern that
// names any coin is met by every coin kind.
bool HintItemEventMatches(const THintItemEvent& pattern, const THintItemEvent& event);
