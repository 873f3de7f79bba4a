/*
 * Finds shared assets by name and makes the ones it does not have yet. LoadAsset looks in the
 * registry first, then finds a file, picks the factory by the file's extension and registers the
 * result for the next request. The registry holds weak references under one process-wide lock, so
 * the callers keep assets alive and a dead entry counts as missing. Loading goes through TAsset to
 * the loader, which the first Update creates; requests before that are logged and dropped.
 * ReleaseAll and RestoreAll walk the same registry around a device loss.
 */
#include "core/foundation/TAssetManager.h"

#include "core/foundation/TAsset.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TLoader.h"
#include "core/foundation/TMutex.h"
#include "core/foundation/log.h"

#include <optional>
#include <vector>

namespace OC50 {

namespace {

std::atomic<TAssetManager*> gInstance{nullptr};

// Process-wide and never destroyed: assets that die after the manager may still unregister.
TMutex& RegistryLock() {
    static TMutex* lock = new TMutex();
    return *lock;
}

std::optional<TAssetKind> KindOfExtension(const TString& extension) {
    struct Entry {
        const char* extension;
        TAssetKind kind;
    };
    // Compared exactly, letter case included.
    static const Entry kTable[] = {
        {"jpg", TAssetKind::Texture},          {"png", TAssetKind::Texture},
        {"jp2", TAssetKind::Texture},          {"pvr", TAssetKind::Texture},
        {"xml", TAssetKind::AnimatedTexture},  {"anm", TAssetKind::AnimatedTexture},
        {"ogg", TAssetKind::Sound},            {"spx", TAssetKind::Sound},
        {"lua", TAssetKind::ScriptCode},       {"o3d", TAssetKind::SceneContainer},
        {"dae", TAssetKind::SceneContainer},
    };
    for (const Entry& entry : kTable) {
        if (extension == TString(entry.extension)) return entry.kind;
    }
    return std::nullopt;
}

int FindChar(const TString& text, char c, bool reverse = false) {
    return text.Find(static_cast<std::uint32_t>(c), reverse ? TStringFlags(TStringFlags::Reverse) : TStringFlags());
}

bool EndsWith(const TString& text, char c) {
    const int length = text.Length();
    return length > 0 && text.CharAt(length - 1) == static_cast<std::uint32_t>(c);
}

// "<name>" or "<name": the object's own name.
TString PlainObjectName(const TString& subName) {
    TString plain = subName.Substring(1);
    if (EndsWith(plain, '>')) plain = plain.Substring(0, plain.Length() - 1);
    return plain;
}

} // namespace

// Tried in this order: with both "pic.jpg" and "pic.png" present, the name "pic" finds the first.
const char* const TAssetManager::kProbeExtensions[kProbeCount] = {
    ".xml", ".anm", ".jpg", ".jp2", ".png", ".spx", ".ogg", ".mesh", ".lua", ".o3d", ".dae", ".pvr",
};

TAssetManager* TAssetManager::GetInstance() {
    return gInstance.load();
}

TAssetManager::TAssetManager() {
    // Makes the lock before other threads can reach the manager through gInstance.
    RegistryLock();
    gInstance.store(this);
}

TAssetManager::~TAssetManager() {
    ReleaseAll();
    // The platform has normally joined the thread already; the loader joins it otherwise.
    m_loader.store(nullptr);
    // With m_loader already null, a QueueLoad or DeferRelease that starts while the loader goes
    // down does not reach it.
    m_loaderOwner.reset();
    {
        TMutexLock lock(&RegistryLock());
        m_registry.clear();
    }
    TAssetManager* self = this;
    // Clears the global pointer only while it still names this manager, so a newer one stays in
    // place. The local copy is needed because a failed exchange writes to it.
    gInstance.compare_exchange_strong(self, nullptr);
}

void TAssetManager::SetFactory(TAssetKind kind, TAssetFactory factory) {
    TMutexLock lock(&RegistryLock());
    m_factories[kind] = std::move(factory);
}

void TAssetManager::SetSubAssetFinder(TSubAssetFinder finder) {
    TMutexLock lock(&RegistryLock());
    m_subAssetFinder = std::move(finder);
}

std::shared_ptr<TAsset> TAssetManager::FindAsset(const TString& name) {
    TMutexLock lock(&RegistryLock());
    const auto found = m_registry.find(name);
    // Null for an unknown name and for an asset that has died; the dead entry stays until it is
    // overwritten, removed or met by ReleaseAll.
    return found == m_registry.end() ? nullptr : found->second.lock();
}

void TAssetManager::RegisterAsset(const TString& name, const std::shared_ptr<TAsset>& asset, bool shortNames) {
    if (!asset) {
        WriteLog(TString::Format("ERROR: TAssetManager::RegisterAsset without an asset: %s", name));
        return;
    }
    TMutexLock lock(&RegistryLock());
    m_registry[name] = asset;
    if (!shortNames) return;
    // "img/a.png?x" is stored under itself, "img/a.png" and "img/a"; a later asset with the same
    // short name takes that entry over.
    TString base = name;
    const int mark = FindChar(name, '?');
    if (mark >= 0) {
        base = name.Substring(0, mark);
        m_registry[base] = asset;
    }
    // "[...]" names (atlas pages and the like) keep their dots.
    if (EndsWith(base, ']')) return;
    const int dot = FindChar(base, '.', true);
    m_registry[dot >= 0 ? base.Substring(0, dot) : base] = asset;
}

void TAssetManager::RemoveAsset(const TString& name) {
    TMutexLock lock(&RegistryLock());
    m_registry.erase(name);
}

TString FindAssetFile(const TString& name) {
    if (name.IsEmpty()) return TString();
    if (FileExists(name)) return name;
    for (const char* extension : TAssetManager::kProbeExtensions) {
        TString probe = name + TString(extension);
        if (FileExists(probe)) return probe;
    }
    return TString();
}

std::shared_ptr<TAsset> TAssetManager::LoadAsset(const TString& name, bool load, bool quiet) {
    if (std::shared_ptr<TAsset> hit = FindAsset(name)) {
        // A failed asset is returned as it is: only a not-loaded one is loaded here.
        if (load && hit->GetLoadState() == TAsset::kNotLoaded) hit->LoadNow();
        return hit;
    }

    TString file = name;
    TString options;
    const int mark = FindChar(file, '?');
    if (mark >= 0) {
        // Keeps the '?', so the options can go straight behind the found file: "pic?x" may become
        // "pic.jpg?x" for the factory.
        options = file.Substring(mark);
        file = file.Substring(0, mark);
    }
    TString subName;
    const int open = FindChar(file, '<');
    if (open >= 0) {
        subName = file.Substring(open);
        file = file.Substring(0, open);
    }

    const TString found = FindAssetFile(file);
    if (found.IsEmpty()) {
        if (!quiet) {
            WriteLog(TString::Format("TAssetManager::LoadAsset: %s not found under any standard extension", name));
        }
        return nullptr;
    }
    const int dot = FindChar(found, '.', true);
    const TString extension = dot >= 0 ? found.Substring(dot + 1) : TString();
    const std::optional<TAssetKind> kind = KindOfExtension(extension);
    if (!kind) return nullptr;

    TAssetFactory factory;
    TSubAssetFinder finder;
    {
        // Copies are taken so that the factory and the finder run without this lock held: they may
        // be slow, and other threads can go on using the registry.
        TMutexLock lock(&RegistryLock());
        const auto entry = m_factories.find(*kind);
        if (entry != m_factories.end()) factory = entry->second;
        finder = m_subAssetFinder;
    }
    if (!factory) {
        WriteLog(TString::Format("ERROR: TAssetManager::LoadAsset: no factory for %s", found));
        return nullptr;
    }
    std::shared_ptr<TAsset> asset = factory(found + options);
    if (!asset) return nullptr;
    if (load && asset->GetLoadState() == TAsset::kNotLoaded) asset->LoadNow();

    if (subName.IsEmpty()) {
        RegisterAsset(name, asset, true);
        return asset;
    }
    // The container goes under the name without its "<...>" part; the object it answers takes
    // the full name, so a repeated request finds the object, not the container.
    RegisterAsset(name.Substring(0, open) + options, asset, true);
    // The local pointer keeps the container alive while the finder runs; the registry's weak
    // reference would not.
    std::shared_ptr<TAsset> object = finder ? finder(asset, PlainObjectName(subName)) : nullptr;
    if (object) RegisterAsset(name, object, false);
    return object;
}

void TAssetManager::Update() {
    // The atomic pointer is the quick test; the owner is checked again under the mutex, so two
    // threads arriving together make one loader.
    if (m_loader.load() == nullptr) {
        std::lock_guard<std::mutex> guard(m_loaderCreation);
        if (!m_loaderOwner) {
            m_loaderOwner = std::make_unique<TLoader>();
            m_loader.store(m_loaderOwner.get());
        }
    }
    m_loader.load()->ReleaseFinished();
}

void TAssetManager::QueueLoad(std::shared_ptr<TAsset> asset, bool wait) {
    if (!asset) return;
    TLoader* loader = m_loader.load();
    if (loader == nullptr) {
        WriteLog(TString::Format("ERROR: TAssetManager::QueueLoad of a %s before the loader exists",
                                 asset->GetClassName()));
        return;
    }
    loader->QueueLoad(std::move(asset), wait);
}

void TAssetManager::DeferRelease(std::shared_ptr<TAsset> asset) {
    if (!asset) return;
    // Without a loader, this reference just ends with the call.
    if (TLoader* loader = m_loader.load()) loader->DeferRelease(std::move(asset));
}

void TAssetManager::ReleaseAll() {
    TMutexLock lock(&RegistryLock());
    auto entry = m_registry.begin();
    while (entry != m_registry.end()) {
        std::shared_ptr<TAsset> asset = entry->second.lock();
        if (!asset) {
            entry = m_registry.erase(entry);
            continue;
        }
        // A Release may register or remove names on this thread: carry on from the key.
        const TString key = entry->first;
        // An asset stored under several names gets a Release for each of them, so Release must
        // bear repeated calls. The lock stays held meanwhile, which keeps other threads from
        // changing the registry.
        asset->Release();
        asset.reset();
        // Finds the next greater key even when the entry for this one has been erased.
        entry = m_registry.upper_bound(key);
    }
}

void TAssetManager::RestoreAll() {
    std::vector<std::pair<TString, std::weak_ptr<TAsset>>> copy;
    {
        TMutexLock lock(&RegistryLock());
        // Working on a copy leaves the lock free while Restore runs and lets the map change; an
        // asset that dies meanwhile is skipped.
        copy.assign(m_registry.begin(), m_registry.end());
    }
    for (const auto& [key, weak] : copy) {
        if (std::shared_ptr<TAsset> asset = weak.lock()) asset->Restore();
    }
}

} // namespace OC50
