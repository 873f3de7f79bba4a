/*
 * Builds a model that owns its skeleton and drives it on every draw: instances pose the bones,
 * world matrices follow, and the parts are drawn with the result. The message factory creates the
 * skeleton itself but finds meshes by registered name, so these must be registered under the same
 * container beforehand.
 */
#include "core/3d/scene/TSkinnedModel.h"

#include "core/3d/model.pb.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/foundation/TAssetManager.h"
#include "core/render/TEffect.h"

namespace OC50 {

TSkinnedModel::TSkinnedModel(const TString& name, const std::shared_ptr<TSkeleton>& skeleton,
                             const TQzList<TModelMeshData>& parts, const TMat4& transform)
    : TModelImpl(name, parts, transform) {
    // A null skeleton is accepted; Draw then passes the parts on without bones.
    if (skeleton) mSkeleton = std::make_shared<TSkeleton>(*skeleton);
    SetLoadState(kLoaded);
}

TSkinnedModel::~TSkinnedModel() = default;

TClassId TSkinnedModel::ClassId() { return reinterpret_cast<TClassId>(&TSkinnedModel::ClassId); }

const char* TSkinnedModel::GetClassName() const { return "TSkinnedModel"; }

bool TSkinnedModel::IsKindOf(TClassId id) const { return id == ClassId() || TModelImpl::IsKindOf(id); }

std::shared_ptr<TModel> TSkinnedModel::CreateFromMessage(const TString& containerName,
                                                         const OcProtoBuf::Model& message) {
    // Returns null before anything is built or registered.
    if (!message.has_skeleton()) return {};
    const std::shared_ptr<TSkeleton> skeleton = TSkeleton::CreateFromMessage(containerName, message.skeleton());

    TMeshList parts;
    TAssetManager* manager = TAssetManager::GetInstance();
    for (const OcProtoBuf::Model_MeshData& in : message.mesh_data()) {
        // Without a manager no mesh can be found, and the model is made with no parts.
        if (manager == nullptr) break;
        const std::shared_ptr<TAsset> asset =
            manager->FindAsset(containerName + "<" + TextFromMessage(in.mesh_name()) + ">");
        // A stand-in answers the mesh kind without being one; only a mesh itself can draw.
        if (!asset || !asset->IsKindOf(TMesh::ClassId())) continue;
        std::shared_ptr<TMesh> mesh = std::dynamic_pointer_cast<TMesh>(asset);
        if (!mesh) continue;
        TModelMeshData part(std::move(mesh));
        if (in.has_effect()) part.effect = TEffect::CreateFromMessage(containerName, in.effect());
        part.flag = in.flag();
        parts.PushBack(part);
    }

    TMat4 transform;
    FromMessage(message.matrix(), transform);
    const TString name = TextFromMessage(message.name());
    auto model = std::make_shared<TSkinnedModel>(name, skeleton, parts, transform);
    if (manager != nullptr) manager->RegisterAsset(containerName + "<" + name + ">", model, false);
    return model;
}

void TSkinnedModel::Draw(const TQzList<TModelMeshData>& parts, const TInstanceList& instances, const TMat4& world) {
    EnsureLoaded();
    if (!mSkeleton) {
        DrawParts(parts, world, nullptr);
        return;
    }
    // This order matters: ApplyAnimations sets poses only, and Update carries them into the world
    // matrices. Swapped, the parts would show the pose of the previous draw.
    mSkeleton->ApplyAnimations(instances);
    mSkeleton->Update();
    DrawParts(parts, world, mSkeleton.get());
}

TMat4 TSkinnedModel::GetMatrix(int32_t first, int32_t second) {
    EnsureLoaded();
    return TModelImpl::GetMatrix(first, second);
}

void TSkinnedModel::WriteMessage(OcProtoBuf::Model& message) {
    // Calling mutable_skeleton creates the field, so it is reached only with a skeleton; otherwise
    // CreateFromMessage would find an empty one and build a model from it.
    if (mSkeleton) mSkeleton->WriteMessage(*message.mutable_skeleton());
    TModelImpl::WriteMessage(message);
}

}  // namespace OC50
