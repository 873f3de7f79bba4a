#pragma once
// The four lists of a scene container and their guarded access; the file kinds add the load.
#include "core/3d/scene/TContainerFile.h"
#include "core/foundation/TQzLinkList.h"

#include <atomic>

namespace OC50 {

class TContainerFileImpl : public TContainerFile {
public:
    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;

    // The asset name the container was made with, unchanged.
    const TString& GetFileName() const override { return mFileName; }

    // Nothing on the device: a device loss leaves the container as it is.
    void Release() override {}
    void Restore() override {}
    // Runs the kind's load once: the loader may run a job again after a device loss, and a
    // second pass would list every object twice.
    bool DoLoad() final;

    // While the load has not finished (a wait that returned early under "gfxnull" or a paused
    // loader) these answer an empty list: the loader may still be writing the real one.
    TCameraList& GetCameras() override;
    TMeshList& GetMeshes() override;
    TModelList& GetModels() override;
    TAnimationList& GetAnimations() override;

    // The file name without "?options", "<object>", then ".dae", then ".o3d".
    TString GetBaseName() const;
    // Registers every object under "base<name>", later ones replacing earlier ones.
    void RegisterContents();

protected:
    explicit TContainerFileImpl(const TString& fileName) : mFileName(fileName) {}

    // The file kind's load, run by DoLoad.
    virtual bool LoadContents() = 0;

    TQzLinkList<std::shared_ptr<TCamera>> mCameras;
    TQzLinkList<std::shared_ptr<TMesh>> mMeshes;
    TQzLinkList<std::shared_ptr<TModel>> mModels;
    TQzLinkList<std::shared_ptr<TAnimation>> mAnimations;

private:
    bool IsReadable();

    // -1 not run yet, else the first load's answer.
    std::atomic<int> mLoadResult{-1};
    TQzLinkList<std::shared_ptr<TCamera>> mNoCameras;
    TQzLinkList<std::shared_ptr<TMesh>> mNoMeshes;
    TQzLinkList<std::shared_ptr<TModel>> mNoModels;
    TQzLinkList<std::shared_ptr<TAnimation>> mNoAnimations;
    // Last, so that it goes first, before the lists drop the objects.
    TString mFileName;
};

}  // namespace OC50
