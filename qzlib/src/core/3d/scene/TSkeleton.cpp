#include "core/3d/scene/TSkeleton.h"

#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/3d/skeleton.pb.h"
#include "core/render/TRenderer.h"

namespace OC50 {

TSkeleton::TSkeleton(const TString& name, const std::vector<TBone>& bones) : mName(name), mBones(bones) {
    for (size_t i = 0; i < mBones.size(); ++i) {
        mNameIndex[mBones[i].GetName()] = static_cast<int32_t>(i);
        mNodeIdIndex[mBones[i].GetNodeId()] = static_cast<int32_t>(i);
    }
    Update();
}

std::shared_ptr<TSkeleton> TSkeleton::CreateFromMessage(const TString& containerName,
                                                        const OcProtoBuf::Skeleton& message) {
    (void)containerName;
    std::vector<TBone> bones;
    bones.reserve(static_cast<size_t>(message.bones_size()));
    for (const OcProtoBuf::Skeleton_Bone& bone : message.bones()) bones.push_back(TBone::FromMessage(bone));
    return std::make_shared<TSkeleton>(TextFromMessage(message.name()), bones);
}

void TSkeleton::Update() {
    const size_t count = mBones.size();
    for (size_t i = 0; i < count; ++i) {
        const int32_t parent = mBones[i].GetParentIndex();
        const bool inList = parent >= 0 && static_cast<size_t>(parent) < count;
        mBones[i].UpdateMatrix(inList ? &mBones[static_cast<size_t>(parent)] : nullptr);
    }
}

void TSkeleton::WriteMessage(OcProtoBuf::Skeleton& message) const {
    message.set_name(ToStdString(mName));
    for (const TBone& bone : mBones) bone.WriteMessage(*message.add_bones());
}

int TSkeleton::FindBoneByName(const TString& name) const {
    const auto found = mNameIndex.find(name);
    return found == mNameIndex.end() ? -1 : found->second;
}

int TSkeleton::FindBoneByNodeId(const TString& nodeId) const {
    const auto found = mNodeIdIndex.find(nodeId);
    return found == mNodeIdIndex.end() ? -1 : found->second;
}

void TSkeleton::DrawMesh(const std::shared_ptr<TMesh>& mesh, const TString& attachName) {
    if (!mesh) return;
    TRenderer* renderer = TRenderer::GetInstance();
    const int attach = attachName.IsEmpty() ? -1 : FindBoneByNodeId(attachName);
    TMat4 world;
    if (attach >= 0) {
        // Bone matrices are column-vector, the world matrix row-vector.
        world = renderer->GetWorldMatrix();
        renderer->SetWorldMatrix(mBones[static_cast<size_t>(attach)].GetWorldMatrix().Transpose() * world);
    }
    // A mesh standing for a skin answers its kind too, but only a skin itself is skinned here.
    if (mesh->IsKindOf(TSkinMesh::ClassId())) {
        if (auto* skin = dynamic_cast<TSkinMesh*>(mesh.get())) skin->Skin(*this);
    }
    mesh->Draw();
    if (attach >= 0) renderer->SetWorldMatrix(world);
}

}  // namespace OC50
