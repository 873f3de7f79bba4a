/*
 * Holds a container's object lists, guards access to them and runs the load a single time. A
 * getter starts the load if none has begun, then hands out the real list only once the load has
 * ended. DoLoad calls the file kind's LoadContents and remembers its answer for later calls.
 * RegisterContents publishes the objects to the asset manager under names built from the file's
 * base name.
 */
#include "core/3d/scene/TContainerFileImpl.h"

#include "core/3d/scene/TCamera.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TModel.h"
#include "core/foundation/TAssetManager.h"
#include "core/sprites/TAnimation.h"

namespace OC50 {

namespace {

bool EndsWithText(const TString& text, const char* tail) {
    const TString end(tail);
    const int length = text.Length();
    const int tailLength = end.Length();
    // The length test comes first, so the start index is never negative for a text shorter than
    // the tail.
    return length >= tailLength && text.Substring(length - tailLength) == end;
}

template <class T>
void RegisterListUnder(TContainerFileImpl& container, TAssetManager& manager, const TQzList<std::shared_ptr<T>>& list) {
    WalkSceneList(list, [&](const std::shared_ptr<T>& item) {
        manager.RegisterAsset(container.GetBaseName() + "<" + item->GetName() + ">", item, false);
        // Answering false keeps the walk going, so every non-empty element is registered.
        return false;
    });
}

}  // namespace

TClassId TContainerFileImpl::ClassId() {
    return reinterpret_cast<TClassId>(&TContainerFileImpl::ClassId);
}

const char* TContainerFileImpl::GetClassName() const {
    return "TContainerFileImpl";
}

bool TContainerFileImpl::IsKindOf(TClassId id) const {
    return id == ClassId() || TContainerFile::IsKindOf(id);
}

// The state is read again after LoadNow, which may return before the load is done. A failed load
// counts as readable because it has ended and no longer writes the lists.
bool TContainerFileImpl::IsReadable() {
    if (GetLoadState() == kNotLoaded) LoadNow();
    const int state = GetLoadState();
    return state == kLoaded || state == kFailed;
}

TContainerFile::TCameraList& TContainerFileImpl::GetCameras() {
    if (IsReadable()) return mCameras;
    return mNoCameras;
}

TContainerFile::TMeshList& TContainerFileImpl::GetMeshes() {
    if (IsReadable()) return mMeshes;
    return mNoMeshes;
}

TContainerFile::TModelList& TContainerFileImpl::GetModels() {
    if (IsReadable()) return mModels;
    return mNoModels;
}

TContainerFile::TAnimationList& TContainerFileImpl::GetAnimations() {
    if (IsReadable()) return mAnimations;
    return mNoAnimations;
}

// The order matters: options and object must go before the extension can be at the end.
// "hut.o3d<door>" becomes "hut.o3d", then "hut". As ".dae" is tested first, "hut.o3d.dae" gives
// "hut", but "hut.dae.o3d" gives "hut.dae".
TString TContainerFileImpl::GetBaseName() const {
    TString base = GetFileName();
    const int options = base.Find(static_cast<std::uint32_t>('?'));
    if (options >= 0) base = base.Substring(0, options);
    const int object = base.Find(static_cast<std::uint32_t>('<'));
    if (object >= 0) base = base.Substring(0, object);
    if (EndsWithText(base, ".dae")) base = base.Substring(0, base.Length() - 4);
    if (EndsWithText(base, ".o3d")) base = base.Substring(0, base.Length() - 4);
    return base;
}

void TContainerFileImpl::RegisterContents() {
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager == nullptr) return;
    RegisterListUnder(*this, *manager, mCameras);
    RegisterListUnder(*this, *manager, mMeshes);
    RegisterListUnder(*this, *manager, mModels);
    RegisterListUnder(*this, *manager, mAnimations);
}

bool TContainerFileImpl::DoLoad() {
    // A stored 0 or 1 is answered as it is, so a failed load is not tried again.
    const int earlier = mLoadResult.load();
    if (earlier >= 0) return earlier == 1;
    const int state = GetLoadState();
    // With no stored result, the contents are loaded only from the not-loaded state; any other
    // state just answers whether it is loaded.
    if (state != kNotLoaded) return state == kLoaded;
    const bool loaded = LoadContents();
    mLoadResult.store(loaded ? 1 : 0);
    return loaded;
}

}  // namespace OC50
