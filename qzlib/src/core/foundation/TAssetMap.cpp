/*
 * Keeps named shared pointers to assets and hands them out by class id. A direct add stores the
 * given asset or asks the asset manager for one. A lookup goes through the same add when auto-load
 * is on, then checks the kind. Slashes are unified on both paths, so "a\b.png" and "a/b.png" share
 * one entry.
 */
#include "core/foundation/TAssetMap.h"

#include "core/foundation/TAssetManager.h"
#include "core/foundation/data_ranges.h"
#include "core/foundation/log.h"

namespace OC50 {

namespace {

TString WithForwardSlashes(TString name) {
    name.Replace(TString("\\"), TString("/"), TStringFlags(TStringFlags::All));
    return name;
}

} // namespace

void TAssetMap::AddAsset(TString name, std::shared_ptr<TAsset> asset, bool quiet) {
    name = WithForwardSlashes(std::move(name));
    if (asset) {
        // Replaces whatever the name held before. A failed load below leaves an existing entry as
        // it was.
        m_entries[name] = std::move(asset);
        return;
    }
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager != nullptr) asset = manager->LoadAsset(name, false, false);
    if (asset) {
        m_entries[name] = std::move(asset);
    } else if (!quiet) {
        WriteLog(TString::Format("TAssetMap::AddAsset: Error loading %s", name));
    }
}

void TAssetMap::AddAssets(const char* const* names) {
    if (names == nullptr) return;
    for (; *names != nullptr; ++names) AddAsset(TString(*names), nullptr, false);
}

std::shared_ptr<TAsset> TAssetMap::GetOfKind(const TString& rawName, TClassId id, Kind kind) {
    const TString name = WithForwardSlashes(rawName);
    // Puts an empty entry in place for an unknown name, so the find after a failed load still has
    // something to return.
    auto entry = m_entries.try_emplace(name).first;
    // An entry left empty by a failed load is tried again on each lookup while auto-load is on.
    if (!entry->second && m_autoLoad) {
        AddAsset(name, nullptr, false);
        entry = m_entries.find(name);
    }
    if (entry->second) return entry->second->IsKindOf(id) ? entry->second : nullptr;

    // Every screen and sprite that shows the asset asks again; once a level (as data lines are)
    // says all there is, after whatever line named its cause.
    const char* autoLoad = m_autoLoad ? "true" : "false";
    switch (kind) {
    case Kind::Texture:
        WriteWarningOnce(TString::Format("Texture asset not found: %s (auto load set to %s)", name, autoLoad));
        break;
    case Kind::AnimatedTexture:
        WriteWarningOnce(
            TString::Format("Animated texture asset not found: %s (auto load set to %s)", name, autoLoad));
        break;
    case Kind::Sound:
        WriteWarningOnce(TString::Format("Sound asset not found: %s", name));
        break;
    }
    return nullptr;
}

} // namespace OC50
