/*
 * Turns playing animation instances into bone poses, poses into world matrices, and draws meshes
 * against those matrices. A frame runs in a fixed order: ApplyAnimations writes the poses, Update
 * rebuilds the world matrices from them, and DrawMesh reads the matrices to hang or skin a part.
 * The two lookup maps are filled once at construction and hold list positions, so the bone list
 * must keep its order and length afterwards.
 */
#include "core/3d/scene/TSkeleton.h"

#include "core/3d/scene/T3dAnimation.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/3d/scene/quaternion.h"
#include "core/3d/skeleton.pb.h"
#include "core/render/TRenderer.h"
#include "core/sprites/TAnimationInstance.h"

#include <cmath>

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
        // With 3 bones, parents 0 to 2 are looked up, while -1 or 3 passes null.
        const bool inList = parent >= 0 && static_cast<size_t>(parent) < count;
        mBones[i].UpdateMatrix(inList ? &mBones[static_cast<size_t>(parent)] : nullptr);
    }
}

namespace {

// A weight that is not a number or infinite would make every pose it touches NaN.
bool CountsInBlend(const TAnimationInstance& instance) {
    const float weight = instance.GetBlendWeight();
    return weight != 0.0f && std::isfinite(weight);
}

}  // namespace

void TSkeleton::ApplyAnimations(const std::vector<std::shared_ptr<TAnimationInstance>>& instances) {
    // Any kind of animation is brought up to date here, even one that the cast below drops because
    // it cannot pose bones.
    for (const std::shared_ptr<TAnimationInstance>& instance : instances)
        if (instance && instance->GetAnimation() && CountsInBlend(*instance)) instance->Update();

    // Resolved once per frame rather than once per bone.
    struct Source {
        // Borrowed from the caller's list, which keeps the instance alive for the length of the
        // call.
        TAnimationInstance* instance;
        std::shared_ptr<T3dAnimation> animation;
        float weight;
        float time;
    };
    std::vector<Source> sources;
    sources.reserve(instances.size());
    for (const std::shared_ptr<TAnimationInstance>& instance : instances) {
        if (!instance || !CountsInBlend(*instance)) continue;
        std::shared_ptr<T3dAnimation> animation = T3dAnimation::Cast(instance->GetAnimation());
        if (!animation) continue;
        sources.push_back(Source{instance.get(), std::move(animation), instance->GetBlendWeight(), 0.0f});
    }
    // Progress is read once per source, so every bone samples the same moment of an animation.
    for (Source& source : sources) source.time = source.instance->GetProgress();

    for (TBone& bone : mBones) {
        TVec4 rotationSum(0.0f, 0.0f, 0.0f, 0.0f);
        TVec3 translationSum(0.0f, 0.0f, 0.0f);
        TVec3 scaleSum(0.0f, 0.0f, 0.0f);
        float weightSum = 0.0f;
        for (const Source& source : sources) {
            TVec4 rotation(0.0f, 0.0f, 0.0f, 0.0f);
            TVec3 translation(0.0f, 0.0f, 0.0f);
            TVec3 scale(0.0f, 0.0f, 0.0f);
            // Channels name their bone by node id: names are only unique among one parent's
            // children in a Collada document.
            if (!source.animation->Sample(bone.GetNodeId(), source.time, rotation, translation, scale)) continue;
            // Only sources that drive this bone count. With weights 0.25 and 0.75 and a channel in
            // the first alone, the sum is 0.25 and the bone takes the first pose at full strength.
            weightSum += source.weight;
            QuatAccumulate(rotationSum, QuatScaled(source.weight, rotation));
            translationSum += source.weight * translation;
            scaleSum += source.weight * scale;
        }
        // Tested before the divisions below, which would otherwise divide by zero. Weights of 1
        // and -1 end here as well as a bone without any source.
        if (weightSum == 0.0f) {
            bone.ResetPose();
            continue;
        }
        // Normalizing takes the weight out of the rotation, so only the other two sums need
        // dividing. Translations 2 and 6 with weights 1 and 3 sum to 20, and 20 / 4 gives 5.
        rotationSum.Normalize();
        translationSum /= weightSum;
        scaleSum /= weightSum;
        bone.SetPose(rotationSum, translationSum, scaleSum);
    }
}

void TSkeleton::WriteMessage(OcProtoBuf::Skeleton& message) const {
    message.set_name(ToStdString(mName));
    // Written in list order, because a bone's position is the index by which its children name
    // their parent.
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
    // An empty or unknown name gives -1, and the part is then drawn under the current world
    // matrix.
    const int attach = attachName.IsEmpty() ? -1 : FindBoneByNodeId(attachName);
    TMat4 world;
    if (attach >= 0) {
        // Bone matrices are column-vector, the world matrix row-vector.
        world = renderer->GetWorldMatrix();
        // In row-vector order the left factor applies first: the transposed bone matrix places the
        // part on the model, then the saved world matrix places the model.
        renderer->SetWorldMatrix(mBones[static_cast<size_t>(attach)].GetWorldMatrix().Transpose() * world);
    }
    // A mesh standing for a skin answers its kind too, but only a skin itself is skinned here.
    if (mesh->IsKindOf(TSkinMesh::ClassId())) {
        // Has to come before Draw, which shows whatever pose the last skinning left in the mesh.
        if (auto* skin = dynamic_cast<TSkinMesh*>(mesh.get())) skin->Skin(*this);
    }
    mesh->Draw();
    if (attach >= 0) renderer->SetWorldMatrix(world);
}

}  // namespace OC50
