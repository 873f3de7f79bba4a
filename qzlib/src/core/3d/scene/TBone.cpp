/*
 * Turns a bone's bind transform and optional pose into its world matrix. The bind matrix comes
 * from the constructor or a message; an animation may then set a pose, and ResetPose takes it away
 * again. UpdateMatrix reads the parent's finished world matrix, so parents must be updated before
 * their children in each pass. A pose replaces the bind matrix rather than adding to it.
 */
#include "core/3d/scene/TBone.h"

#include "core/3d/scene/o3d_convert.h"
#include "core/3d/scene/quaternion.h"
#include "core/3d/skeleton.pb.h"

namespace OC50 {

namespace {

// Rotation of q with t in the fourth column (column-vector layout).
TMat4 BoneRotationTranslation(const TVec4& q, const TVec3& t) {
    // Each m[i] is a row, so the w members of the first three rows form the translation column.
    TMat4 m = QuatToMatrix(q);
    m[0].w = t.x;
    m[1].w = t.y;
    m[2].w = t.z;
    m[3] = TVec4(0.0f, 0.0f, 0.0f, 1.0f);
    return m;
}

}  // namespace

TBone::TBone(const TString& name, const TString& nodeId, int32_t parentIndex, const TMat4& bindMatrix)
    : mBindMatrix(bindMatrix), mName(name), mNodeId(nodeId), mParentIndex(parentIndex) {
    // Without this the pose would not hold the marker that IsPoseSet looks for, and the bind
    // matrix would not be used.
    ResetPose();
}

TBone TBone::FromMessage(const OcProtoBuf::Skeleton_Bone& message) {
    TVec4 rotation;
    TVec3 translation;
    OC50::FromMessage(message.rotation().value(), rotation);
    OC50::FromMessage(message.translation(), translation);
    return TBone(TextFromMessage(message.name()), TextFromMessage(message.node_id()), message.parent_index(),
                 BoneRotationTranslation(rotation, translation));
}

void TBone::ResetPose() {
    mPoseRotation = TVec4(kUnsetPose, kUnsetPose, kUnsetPose, kUnsetPose);
    mPoseTranslation = TVec3(kUnsetPose, kUnsetPose, kUnsetPose);
    mPoseScale = TVec3(kUnsetPose, kUnsetPose, kUnsetPose);
}

void TBone::SetPose(const TVec4& rotation, const TVec3& translation, const TVec3& scale) {
    mPoseRotation = rotation;
    mPoseTranslation = translation;
    mPoseScale = scale;
}

void TBone::UpdateMatrix(const TBone* parent) {
    if (parent == nullptr) {
        mWorldMatrix = IsPoseSet() ? BoneRotationTranslation(mPoseRotation, mPoseTranslation) : mBindMatrix;
        return;
    }
    if (!IsPoseSet()) {
        mWorldMatrix = parent->mWorldMatrix * mBindMatrix;
        return;
    }
    TMat4 local = BoneRotationTranslation(mPoseRotation, mPoseTranslation);
    const float scale[3] = {mPoseScale.x, mPoseScale.y, mPoseScale.z};
    // Scales the columns of the rotation part, which is rotation times scale: the point is scaled
    // along the bone's own axes first, then rotated. With scale (2, 1, 1) only the x column
    // doubles. The w members are left out, so the translation stays unscaled.
    for (int r = 0; r < 3; ++r) {
        local[r].x *= scale[0];
        local[r].y *= scale[1];
        local[r].z *= scale[2];
    }
    mWorldMatrix = parent->mWorldMatrix * local;
}

void TBone::WriteMessage(OcProtoBuf::Skeleton_Bone& message) const {
    message.set_name(ToStdString(mName));
    message.set_node_id(ToStdString(mNodeId));
    if (mParentIndex != 0) message.set_parent_index(mParentIndex);
    // Undoes BoneRotationTranslation: the fourth column gives the translation, the rest the
    // quaternion. The current pose is not written.
    ToMessage(TVec3(mBindMatrix[0].w, mBindMatrix[1].w, mBindMatrix[2].w), *message.mutable_translation());
    ToMessage(MatrixToQuat(mBindMatrix), *message.mutable_rotation()->mutable_value());
}

}  // namespace OC50
