/*
 * Hands an asset to the asset manager's loader and does the text work on the option words in asset
 * names. Adding and removing words both split the name's options into a set, change the set and
 * join it again behind the stripped name. Repeated words therefore merge, and the result comes in
 * set order whatever the caller wrote.
 */
#include "core/foundation/TAsset.h"

#include "core/foundation/TAssetManager.h"
#include "core/foundation/log.h"

namespace OC50 {

TClassId TAsset::ClassId() {
    // The function's own address serves as the id, so no table of ids is needed.
    return reinterpret_cast<TClassId>(&TAsset::ClassId);
}

const char* TAsset::GetClassName() const {
    return "TAsset";
}

bool TAsset::IsKindOf(TClassId id) const {
    return id == ClassId();
}

bool TAsset::IsA(TClassId id) const {
    return IsKindOf(id);
}

void TAsset::RequestLoad(bool wait) {
    // Also for a failed or loaded asset, so it can be asked again.
    SetLoadState(kNotLoaded);
    // Gives null instead of throwing when no shared pointer owns the asset.
    std::shared_ptr<TAsset> self = weak_from_this().lock();
    if (!self) {
        WriteLog(TString::Format("ERROR: TAsset::RequestLoad on a %s that no shared pointer owns",
                                 GetClassName()));
        return;
    }
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager == nullptr) {
        WriteLog(TString::Format("ERROR: TAsset::RequestLoad of a %s without an asset manager",
                                 GetClassName()));
        return;
    }
    manager->QueueLoad(std::move(self), wait);
}

TString StripAssetOptions(const TString& name) {
    const int mark = name.Find(static_cast<std::uint32_t>('?'));
    return mark < 0 ? name : name.Substring(0, mark);
}

void SplitAssetOptions(const TString& name, std::set<TString>& options) {
    const int mark = name.Find(static_cast<std::uint32_t>('?'));
    if (mark < 0) return;
    const int length = name.Length();
    int start = mark + 1;
    // "a?x,,y" gives x, the empty word and y; "a?x," gives just x, because the loop ends with the
    // text.
    while (start < length) {
        int end = name.FindFirstOf(TString(",?"), start);
        if (end < 0) end = length;
        options.insert(name.Substring(start, end - start));
        start = end + 1;
    }
}

TString JoinAssetOptions(const std::set<TString>& options) {
    if (options.empty()) return TString();
    TString joined("?");
    bool first = true;
    for (const TString& option : options) {
        if (!first) joined += TString(",");
        joined += option;
        first = false;
    }
    return joined;
}

TString AddAssetOptions(const TString& name, const TString& options) {
    std::set<TString> words;
    SplitAssetOptions(name, words);
    // The '?' put in front makes bare words read as options; one already there would add the empty
    // word as well.
    SplitAssetOptions(TString("?") + options, words);
    return StripAssetOptions(name) + JoinAssetOptions(words);
}

TString RemoveAssetOptions(const TString& name, const TString& options) {
    std::set<TString> words;
    SplitAssetOptions(name, words);
    std::set<TString> unwanted;
    SplitAssetOptions(TString("?") + options, unwanted);
    for (const TString& word : unwanted) words.erase(word);
    // When no word is left, the name comes back without a '?'.
    return StripAssetOptions(name) + JoinAssetOptions(words);
}

} // namespace OC50
