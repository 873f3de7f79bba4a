/*
 * Loads a scene container from one file: it reads the bytes, parses them into a single message and
 * turns the entries into animations, cameras, meshes and models. Each factory receives the
 * container's base name, which mesh and animation factories use to register their assets. The file
 * stage either succeeds as a whole or marks the container failed before any list is touched.
 */
#include "core/3d/scene/TO3dFile.h"

#include "core/3d/o3d_parse.h"
#include "core/3d/o3dfile.pb.h"
#include "core/3d/scene/TCamera.h"
#include "core/3d/scene/TCameraImpl.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/TModel.h"
#include "core/3d/scene/TSkeletalAnimation.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/3d/scene/TSkinnedModel.h"
#include "core/foundation/TFile.h"

#include <vector>

namespace OC50 {

TClassId TO3dFile::ClassId() {
    return reinterpret_cast<TClassId>(&TO3dFile::ClassId);
}

const char* TO3dFile::GetClassName() const {
    return "TO3dFile";
}

bool TO3dFile::IsKindOf(TClassId id) const {
    return id == ClassId() || TContainerFileImpl::IsKindOf(id);
}

bool TO3dFile::LoadContents() {
    // Without a file name nothing has been tried, so the load state stays as it was.
    if (GetFileName().IsEmpty()) return false;

    // The message outlives the inner block, while the file and the raw buffer are released at its
    // end, before the scene objects are built.
    OcProtoBuf::O3dFile message;
    {
        TFile file;
        if (!file.Open(GetFileName(), 0)) {
            SetLoadState(kFailed);
            return false;
        }
        // Refused from its size: the parser would refuse it anyway, after it was read in full.
        const long size = file.GetSize();
        if (size < 0 || static_cast<unsigned long>(size) > kO3dMaxBytes) {
            SetLoadState(kFailed);
            return false;
        }
        std::vector<char> buffer(static_cast<size_t>(size));
        const unsigned wanted = static_cast<unsigned>(size);
        // A short read counts as failure. An empty file skips the read and leaves the verdict to
        // the parser.
        if (wanted > 0 && file.Read(buffer.data(), wanted) != wanted) {
            SetLoadState(kFailed);
            return false;
        }
        file.Close();
        if (!ParseO3dMessage(buffer.data(), buffer.size(), message)) {
            SetLoadState(kFailed);
            return false;
        }
    }

    // Meshes and skins before models: a model finds its meshes in the registry.
    for (const OcProtoBuf::SkeletalAnimation& entry : message.skeletal_animations()) {
        // A factory that returns nothing drops just its own entry; the rest of the file still
        // loads.
        if (std::shared_ptr<TSkeletalAnimation> animation = TSkeletalAnimation::CreateFromMessage(GetBaseName(), entry)) {
            mAnimations.PushBack(animation);
        }
    }
    for (const OcProtoBuf::Camera& entry : message.cameras()) {
        if (std::shared_ptr<TCamera> camera = TCameraImpl::CreateFromMessage(GetBaseName(), entry)) {
            mCameras.PushBack(camera);
        }
    }
    for (const OcProtoBuf::Mesh& entry : message.meshes()) {
        if (std::shared_ptr<TMesh> mesh = TMeshImpl::CreateFromMessage(GetBaseName(), entry)) mMeshes.PushBack(mesh);
    }
    // Skins go into the same list as plain meshes, after them.
    for (const OcProtoBuf::Skin& entry : message.skins()) {
        if (std::shared_ptr<TMesh> skin = TSkinMesh::CreateFromMessage(GetBaseName(), entry)) mMeshes.PushBack(skin);
    }
    for (const OcProtoBuf::Model& entry : message.models()) {
        if (!entry.has_skeleton()) continue;
        if (std::shared_ptr<TModel> model = TSkinnedModel::CreateFromMessage(GetBaseName(), entry)) {
            mModels.PushBack(model);
        }
    }
    // Set last, once the lists are filled.
    SetLoadState(kLoaded);
    return true;
}

}  // namespace OC50
