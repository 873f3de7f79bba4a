#pragma once
// One bone of a skeleton: its rest transform relative to its parent, the pose an animation may
// set, and the model-space matrix made of both. Bone matrices are column-vector (M * p, the
// translation in the fourth column), the opposite of the renderer's world matrix.
#include "core/foundation/TMat4.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/TVec4.h"

#include <cfloat>
#include <memory>

namespace OcProtoBuf {
class Skeleton_Bone;
}

namespace OC50 {

class TBone : public std::enable_shared_from_this<TBone> {
public:
    // Every pose component holds it when no animation drives the bone; only the translation's
    // x is tested.
    static constexpr float kUnsetPose = -FLT_MAX;

    TBone(const TString& name, const TString& nodeId, int32_t parentIndex, const TMat4& bindMatrix);
    // Every field, the pose scale included; the copy's shared-from-this link stays empty.
    TBone(const TBone& other) = default;
    TBone& operator=(const TBone& other) = default;
    virtual ~TBone() = default;

    // The bind transform is the message's rotation and translation; the pose is unset.
    static TBone FromMessage(const OcProtoBuf::Skeleton_Bone& message);

    void ResetPose();
    bool IsPoseSet() const { return mPoseTranslation.x != kUnsetPose; }
    void SetPose(const TVec4& rotation, const TVec3& translation, const TVec3& scale);

    // World matrix from the parent's (none for a root) and the pose, else the bind matrix. The
    // pose scale is not applied to a root.
    void UpdateMatrix(const TBone* parent);

    // Rotation and translation of the bind matrix; the parent index only when it is not 0.
    void WriteMessage(OcProtoBuf::Skeleton_Bone& message) const;

    const TMat4& GetWorldMatrix() const { return mWorldMatrix; }
    const TMat4& GetBindMatrix() const { return mBindMatrix; }
    const TVec4& GetPoseRotation() const { return mPoseRotation; }
    const TVec3& GetPoseTranslation() const { return mPoseTranslation; }
    const TVec3& GetPoseScale() const { return mPoseScale; }
    const TString& GetName() const { return mName; }
    const TString& GetNodeId() const { return mNodeId; }
    int32_t GetParentIndex() const { return mParentIndex; }

private:
    TMat4 mWorldMatrix;
    TVec4 mPoseRotation;
    TVec3 mPoseTranslation;
    TVec3 mPoseScale;
    TMat4 mBindMatrix;
    TString mName;
    TString mNodeId;
    int32_t mParentIndex;
};

}  // namespace OC50
