#pragma once
// The collections' shared data files as every screen that reads them opens them: the doors'
// unlock levels ("config/collections/collections.xml", "unlock_levelCC") and the grades' prices
// ("config/collections_costs.xml", "collectionCC_GG"). Every collection's and grade's name is
// declared as the file is opened and the root closed to them, so a misspelt number ("unlock_level011")
// is named whichever grade the player has reached. Main thread only.

#include "core/foundation/TString.h"

#include "game/core/data/data_element.h"

// The root of "config/collections/collections.xml"; null without the document.
TDataElement CollectionsFileRoot();
// The root of "config/collections_costs.xml"; null without the document.
TDataElement CollectionCostsRoot();
// "unlock_level03" for the collection 0 to 4 (its door, 1 to 5, in the name).
OC50::TString CollectionUnlockKey(int collection);
// "collection03_02" for the collection 0 to 4 and the grade 1 (bronze) to 3 (gold).
OC50::TString CollectionCostKey(int collection, int grade);
