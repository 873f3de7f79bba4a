/*
 * Finds or creates scene containers by file name and looks up the objects inside them.
 * CreateFromFile asks the asset manager first, so a name already registered is shared and not
 * loaded twice. Install connects this to the manager at start-up, both for whole files and for
 * objects within them. The Find methods go through the list getters, which may load the container
 * first and block.
 */
#include "core/3d/scene/TContainerFile.h"

#include "core/3d/scene/TCamera.h"
#include "core/3d/scene/TDaeFile.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TModel.h"
#include "core/3d/scene/TO3dFile.h"
#include "core/foundation/TAssetManager.h"
#include "core/sprites/TAnimation.h"

namespace OC50 {

TClassId TContainerFile::ClassId() {
    return reinterpret_cast<TClassId>(&TContainerFile::ClassId);
}

const char* TContainerFile::GetClassName() const {
    return "TContainerFile";
}

bool TContainerFile::IsKindOf(TClassId id) const {
    return id == ClassId() || TAsset::IsKindOf(id);
}

std::shared_ptr<TContainerFile> TContainerFile::CreateFromFile(const TString& name, bool loadNow) {
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager == nullptr) return nullptr;

    if (std::shared_ptr<TAsset> known = manager->FindAsset(name)) {
        // Whatever else holds the name is no container to hand out.
        if (!known->IsKindOf(TContainerFile::ClassId())) return nullptr;
        // Only a container whose load has not begun is loaded here; one that is loading, loaded or
        // failed is handed out in its present state.
        if (loadNow && known->GetLoadState() == kNotLoaded) known->LoadNow();
        return std::static_pointer_cast<TContainerFile>(known);
    }

    std::shared_ptr<TContainerFile> container;
    // The extension is searched anywhere in the name, not just at its end, so "hut.o3d?x" still
    // counts as an ".o3d" file. A name containing both extensions is taken as ".o3d".
    if (name.Find(TString(".o3d")) >= 0) {
        container = std::make_shared<TO3dFile>(name);
    } else if (name.Find(TString(".dae")) >= 0) {
        container = std::make_shared<TDaeFile>(name);
    } else {
        // The manager's own factory call has registered it and started its load already.
        std::shared_ptr<TAsset> asset = manager->LoadAsset(name, loadNow, false);
        // The class test must come before the static cast below, which checks nothing itself.
        if (!asset || !asset->IsKindOf(TContainerFile::ClassId())) return nullptr;
        manager->RegisterAsset(name, asset, false);
        return std::static_pointer_cast<TContainerFile>(asset);
    }

    // Registered before the load starts, so a request for the same name made during the load finds
    // this container instead of creating a second one.
    manager->RegisterAsset(name, container, false);
    if (loadNow) {
        container->LoadNow();
    } else {
        container->RequestLoad(false);
    }
    return container;
}

void TContainerFile::Install(TAssetManager& assets) {
    // Passes false for loadNow, so a container made through the factory has its load queued and
    // does not hold up the caller here.
    assets.SetFactory(TAssetKind::SceneContainer, [](const TString& name) -> std::shared_ptr<TAsset> {
        return CreateFromFile(name, false);
    });
    assets.SetSubAssetFinder([](const std::shared_ptr<TAsset>& container, const TString& object) {
        // An asset of another class answers empty, which also guards the static cast in the next
        // line.
        if (!container || !container->IsKindOf(TContainerFile::ClassId())) return std::shared_ptr<TAsset>();
        return std::static_pointer_cast<TContainerFile>(container)->FindObject(object);
    });
}

std::shared_ptr<TCamera> TContainerFile::FindCamera(const TString& name) {
    return FindByName(GetCameras(), name);
}

std::shared_ptr<TMesh> TContainerFile::FindMesh(const TString& name) {
    return FindByName(GetMeshes(), name);
}

std::shared_ptr<TModel> TContainerFile::FindModel(const TString& name) {
    return FindByName(GetModels(), name);
}

std::shared_ptr<TAnimation> TContainerFile::FindAnimation(const TString& name) {
    return FindByName(GetAnimations(), name);
}

// The first kind with a match wins: a camera and a mesh both named "door" give the camera, and the
// mesh is then reachable only through FindMesh.
std::shared_ptr<TAsset> TContainerFile::FindObject(const TString& name) {
    if (std::shared_ptr<TAsset> camera = FindCamera(name)) return camera;
    if (std::shared_ptr<TAsset> mesh = FindMesh(name)) return mesh;
    if (std::shared_ptr<TAsset> model = FindModel(name)) return model;
    return FindAnimation(name);
}

}  // namespace OC50
