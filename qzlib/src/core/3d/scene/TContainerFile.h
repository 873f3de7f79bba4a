#pragma once
// A scene file loaded as one asset: its cameras, meshes, models and animations, handed out by
// name. The objects inside are also known to the asset manager as "base<object>".
#include "core/foundation/TAsset.h"
#include "core/foundation/TQzList.h"
#include "core/foundation/TString.h"

#include <memory>

namespace OC50 {

class TAnimation;
class TAssetManager;
class TCamera;
class TMesh;
class TModel;

class TContainerFile : public TAsset {
public:
    using TCameraList = TQzList<std::shared_ptr<TCamera>>;
    using TMeshList = TQzList<std::shared_ptr<TMesh>>;
    using TModelList = TQzList<std::shared_ptr<TModel>>;
    using TAnimationList = TQzList<std::shared_ptr<TAnimation>>;

    // The container registered under the name, else a new one for a ".o3d" or ".dae" name,
    // registered and then loaded at once (loadNow) or queued. Empty when none can be made.
    static std::shared_ptr<TContainerFile> CreateFromFile(const TString& name, bool loadNow);
    // Start-up: the scene-file factory and the lookup of "file<object>" names.
    static void Install(TAssetManager& assets);

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override { return IsKindOf(id); }

    virtual const TString& GetFileName() const = 0;
    // These load first when the container is not loaded yet, so they may block.
    virtual TCameraList& GetCameras() = 0;
    virtual TMeshList& GetMeshes() = 0;
    virtual TModelList& GetModels() = 0;
    virtual TAnimationList& GetAnimations() = 0;

    // The first object of the list with exactly this name; empty when none has it.
    std::shared_ptr<TCamera> FindCamera(const TString& name);
    std::shared_ptr<TMesh> FindMesh(const TString& name);
    std::shared_ptr<TModel> FindModel(const TString& name);
    std::shared_ptr<TAnimation> FindAnimation(const TString& name);
    // Cameras first, then meshes, models and animations.
    std::shared_ptr<TAsset> FindObject(const TString& name);
};

// Calls visit with each non-empty element from first to last until it answers true; answers
// that element, or empty.
template <class T, class Visit>
std::shared_ptr<T> WalkSceneList(const TQzList<std::shared_ptr<T>>& list, Visit visit) {
    const typename TQzList<std::shared_ptr<T>>::TIterator end = list.End();
    for (typename TQzList<std::shared_ptr<T>>::TIterator it = list.Begin(); !it->Equals(*end); it->Next()) {
        const std::shared_ptr<T>* item = it->Get();
        if (item != nullptr && *item && visit(*item)) return *item;
    }
    return nullptr;
}

template <class T>
std::shared_ptr<T> FindByName(const TQzList<std::shared_ptr<T>>& list, const TString& name) {
    return WalkSceneList(list, [&name](const std::shared_ptr<T>& item) { return item->GetName() == name; });
}

}  // namespace OC50
