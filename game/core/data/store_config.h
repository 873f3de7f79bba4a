#pragma once
// The store's prices and price tags ("config/{world}/store_prices.xml", "store_tags.xml"), each
// object's configuration element in its own file, and the task rewards and item values
// ("config/tasks_costs.xml", "config/items_costs.xml"). Every document comes from the resource
// manager's XML cache; none of these opens a file. A document missing from the cache, or
// without its "prices", "tags" or "root" element, answers 0 or null with a "Warning: " line.
// Main thread only.
//
// `kind` is an object kind (game_tables.h); `level` the upgrade level or, for counted objects,
// the count; `index` which object of the kind, from 0 (names carry index + 1).

#include "game/core/player/TStoreState.h"

#include "game/core/data/data_element.h"

// 0 for a kind without a price and for a missing attribute; the attribute's leading decimal
// number held to 0..kMaxPrice, or kNotForSale (-1) for a text of no number (both named). The
// sums below count an item not for sale as 0.
int GetStorePrice(int kind, int level, int index);
// The price tag's element; null for a kind without a price and for a missing element.
TDataElement GetStoreTag(int kind, int level, int index);
// The object's element; null for the item tray, any kind outside 0..33 and a missing element.
// Only the ice box reads `layout` (the bar's number of ice boxes picks its file). An element placed
// by the count of its kind (a fruit, a blender, a juice place) declares every "position<nn>" up to
// the most the bar holds and is closed: another count's place is known, a misspelt one named.
TDataElement GetStationConfig(int kind, int level, int index, int layout);
// The station file's elements, of every kind whose file it is, at every grade 0 to bar::kTopGrade
// and every index the bar holds (bar::, game_tables.h), count as asked: a file read by parts,
// whose parts a level does not all build, names only what no kind reads. A world's station file
// is then closed, so a name no kind makes ("lvl11" beside "lvl1", "fruit_3") is named as the
// level starts. `file` as the kinds give it ("config/{world}/o_barcounter.xml",
// "config/c_waiter.xml", whose other parts its own reader declares).
void AskStationParts(const OC50::TString& file, TDataElement root);

// The prices of the levels from + 1 up to to; 0 when to is not above from. Only the levels the
// price file names are visited, and the sum saturates.
int GetStorePriceSum(int kind, int from, int to, int index);
// The price of everything `to` has beyond `from`; nothing is refunded. Saturates.
int GetStoreStateCost(TStoreState from, TStoreState to);

// The process-wide task rewards and item values; loading again only adds what is missing.
void LoadCosts();
void LoadTaskCosts();
void LoadItemCosts();
// 0 when the kind or code has no entry.
int GetTaskCost(int taskKind);
int GetItemCost(int itemCode);
// Empties both maps, so that tests can load the files again.
void ForgetCosts();

