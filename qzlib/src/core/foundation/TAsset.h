#pragma once

#include "core/foundation/TClassId.h"
#include "core/foundation/TString.h"

#include <atomic>
#include <memory>
#include <set>

namespace OC50 {

// Base of every resource loaded by name and shared: made empty by its class's factory,
// registered with the asset manager, loaded on the loader thread (or at once), and told to
// drop and rebuild device-dependent data around a device loss.
//
// Assets are always owned through shared pointers; the registry holds weak references only.
class TAsset : public std::enable_shared_from_this<TAsset> {
public:
    enum LoadState : int {
        kNotLoaded = 0,  // made, queued or not loaded
        kLoaded = 1,
        kFailed = 2,
    };

    TAsset() = default;
    virtual ~TAsset() = default;

    TAsset(const TAsset&) = delete;
    TAsset& operator=(const TAsset&) = delete;

    static TClassId ClassId();
    virtual const char* GetClassName() const;
    // True for this class's id and, through the bases, every base's.
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsA(TClassId id) const;

    // Device lost / device reset; nothing in the base.
    virtual void Release() {}
    virtual void Restore() {}
    // Reads the asset's data; runs on the loader thread (or on a thread that waits for it).
    virtual bool DoLoad() { return false; }

    // Sets the state to not-loaded and hands the asset to the loader; with wait, returns once
    // the loader has run it. Needs a shared pointer to own the asset.
    void RequestLoad(bool wait);
    void LoadNow() { RequestLoad(true); }

    int GetLoadState() const { return m_loadState.load(); }
    void SetLoadState(int state) { m_loadState.store(state); }

private:
    // Written by the loader, read anywhere without a lock.
    std::atomic<int> m_loadState{kNotLoaded};
};

// Option words are the part of an asset name after the first '?', separated by ',' or '?'.

// The name without its option part.
TString StripAssetOptions(const TString& name);
// Adds each option word of the name to the set (two separators in a row add the empty word).
void SplitAssetOptions(const TString& name, std::set<TString>& options);
// "" for an empty set, else "?" and the words in set order joined by ",".
TString JoinAssetOptions(const std::set<TString>& options);
// The name with the given words (read as if they followed a '?') added or removed.
TString AddAssetOptions(const TString& name, const TString& options);
TString RemoveAssetOptions(const TString& name, const TString& options);

} // namespace OC50
