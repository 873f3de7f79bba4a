#pragma once

#include "core/foundation/TString.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace OC50 {

class TAsset;
class TLoader;

// What the assets and the loader need of the manager.
class TAssetManagerBase {
public:
    virtual ~TAssetManagerBase() = default;
    virtual void RestoreAll() = 0;
    virtual void ReleaseAll() = 0;
    virtual void QueueLoad(std::shared_ptr<TAsset> asset, bool wait) = 0;
    virtual void DeferRelease(std::shared_ptr<TAsset> asset) = 0;
};

// The asset kinds that LoadAsset makes, chosen by the found file's extension.
enum class TAssetKind {
    Texture,          // "jpg", "png", "jp2", "pvr"
    AnimatedTexture,  // "xml", "anm"
    Sound,            // "ogg", "spx"
    ScriptCode,       // "lua"
    SceneContainer,   // "o3d", "dae"
};

// Makes (or finds) the asset of a resolved file name with its option part, registers it under
// its own keys and starts its load the way its kind does. Empty when it cannot be made.
using TAssetFactory = std::function<std::shared_ptr<TAsset>(const TString& name)>;
// The object of a scene container that an asset name's "<name>" part selects; empty when the
// asset is no container or holds no such object.
using TSubAssetFinder =
    std::function<std::shared_ptr<TAsset>(const std::shared_ptr<TAsset>& container, const TString& objectName)>;

// Turns asset names into shared asset objects and keeps a registry of every asset by name
// (weak references only: the registry never keeps an asset alive). Owns the loader.
class TAssetManager : public TAssetManagerBase {
public:
    // The probe order for names given without an extension.
    static constexpr int kProbeCount = 12;
    static const char* const kProbeExtensions[kProbeCount];

    // The manager of the run: the last one constructed and not yet destroyed.
    static TAssetManager* GetInstance();

    TAssetManager();
    ~TAssetManager() override;

    TAssetManager(const TAssetManager&) = delete;
    TAssetManager& operator=(const TAssetManager&) = delete;

    // The kinds' code registers its factories once at start-up; until then names of that kind
    // answer empty.
    void SetFactory(TAssetKind kind, TAssetFactory factory);
    void SetSubAssetFinder(TSubAssetFinder finder);

    // The asset of a name, made when needed. load: loaded before returning. quiet: no log
    // line when no file is found.
    std::shared_ptr<TAsset> LoadAsset(const TString& name, bool load, bool quiet);

    // Registry operations, from any thread.
    std::shared_ptr<TAsset> FindAsset(const TString& name);
    // With shortNames also the name without options and the name without extension.
    void RegisterAsset(const TString& name, const std::shared_ptr<TAsset>& asset, bool shortNames);
    void RemoveAsset(const TString& name);

    // Makes the loader on the first call, then drops finished loads' references (main thread).
    void Update();
    TLoader* GetLoader() const { return m_loader.load(); }

    void QueueLoad(std::shared_ptr<TAsset> asset, bool wait) override;
    void DeferRelease(std::shared_ptr<TAsset> asset) override;
    // Device lost or destroyed: Release on every live asset (once per key); dead keys go.
    void ReleaseAll() override;
    // Device reset: Restore on every live asset (once per key), without the registry lock.
    void RestoreAll() override;

private:
    std::map<TString, std::weak_ptr<TAsset>> m_registry;
    std::map<TAssetKind, TAssetFactory> m_factories;
    TSubAssetFinder m_subAssetFinder;

    std::mutex m_loaderCreation;
    std::unique_ptr<TLoader> m_loaderOwner;
    std::atomic<TLoader*> m_loader{nullptr};
};

// The file an asset name (without sub-name and options) stands for: the name itself when it
// exists, else the first name + probe extension that exists; empty when none does.
TString FindAssetFile(const TString& name);

} // namespace OC50
