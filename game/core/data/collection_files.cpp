/*
 * Opens the two collection files and asks each root for every key the collections and grades can
 * form, using the same key builders that readers call for a single value.
 */
#include "game/core/data/collection_files.h"

#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"

using OC50::TString;

namespace {

constexpr const char* kCollectionsFile = "config/collections/collections.xml";
constexpr const char* kCollectionCostsFile = "config/collections_costs.xml";

} // namespace

TString CollectionUnlockKey(int collection) { return TString::Format("unlock_level%02d", collection + 1); }

// Only the collection is shifted by one, since grades already start at 1.
TString CollectionCostKey(int collection, int grade) {
    return TString::Format("collection%02d_%02d", collection + 1, grade);
}

TDataElement CollectionsFileRoot() {
    TDataElement root = TResourceManager::FindConfigRoot(kCollectionsFile);
    if (root) {
        // The answer of Has is dropped; the asking itself is what makes the name known.
        for (int c = 0; c < kCollectionCount; ++c)
            root->Has(CollectionUnlockKey(c).CStr());
    }
    return root;
}

TDataElement CollectionCostsRoot() {
    TDataElement root = TResourceManager::FindConfigRoot(kCollectionCostsFile);
    if (root) {
        for (int c = 0; c < kCollectionCount; ++c)
            for (int grade = 1; grade <= kCollectionGold; ++grade)
                root->Has(CollectionCostKey(c, grade).CStr());
    }
    return root;
}
